// The live view's figures for its title: frames per second and the mean
// request-to-ready latency, over the last half second or so, so that the
// title follows changes without flickering.
#pragma once

#include <windows.h>

#include <string>

class CViewMeter {
public:
    // Starts the first period at now (seconds).
    explicit CViewMeter(double now) : m_periodStart(now) {}

    // One frame shown, with its latency, at now (seconds). True when a period
    // has ended with it and the figures below are fresh.
    bool Add(double latencyMs, double now);

    double FramesPerSecond() const { return m_fps; }
    double LatencyMs() const { return m_latencyMs; }

private:
    double m_periodStart;
    unsigned long m_frames = 0;
    double m_latencySum = 0.0;
    double m_fps = 0.0;
    double m_latencyMs = 0.0;
};

// Length of one period of the meter, in seconds.
constexpr double kViewMeterPeriod = 0.5;

// "tavrin-grab: 640x480, 29.9 fps, latency 16.8 ms"; before the first
// figures (fps 0) "tavrin-grab: 640x480".
std::wstring FormatViewTitle(LONG width, LONG height, double fps, double latencyMs);
// "tavrin-grab: 640x480, waiting for frames\u2026 12 s", seconds since the
// request that went unanswered.
std::wstring FormatWaitingTitle(LONG width, LONG height, double seconds);
// "tavrin-grab: 320x240, the file ended after 45 frames", for a view that holds
// the last frame of a file: no rate goes on while nothing plays.
std::wstring FormatEndedTitle(LONG width, LONG height, unsigned long frames);
