#pragma once
// Wall-clock timing on the performance counter.

#include <windows.h>

class CStopwatch {
public:
    CStopwatch() { Restart(); }

    void Restart() { QueryPerformanceCounter(&m_start); }

    double ElapsedSeconds() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - m_start.QuadPart) / Frequency();
    }

    // Seconds since an arbitrary fixed origin; differences of two calls are
    // comparable across threads of one process.
    static double Now() {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart) / Frequency();
    }

private:
    static double Frequency() {
        static const double frequency = [] {
            LARGE_INTEGER f;
            QueryPerformanceFrequency(&f);
            return static_cast<double>(f.QuadPart);
        }();
        return frequency;
    }

    LARGE_INTEGER m_start;
};
