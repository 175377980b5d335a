/*
 * Averages frame rate and latency over short periods and formats the window's titles. Add gathers
 * frames until a period is over, then publishes both figures together and starts the next period;
 * the Format functions keep no state.
 */
#include "viewmeter.h"

#include <cwchar>

bool CViewMeter::Add(double latencyMs, double now) {
    ++m_frames;
    m_latencySum += latencyMs;
    const double elapsed = now - m_periodStart;
    // The period ends with the first frame at or after 0.5 s, so elapsed is above zero and
    // m_frames at least 1 in the divisions. 16 frames in 0.52 s give 30.8 fps.
    if (elapsed < kViewMeterPeriod) return false;
    m_fps = static_cast<double>(m_frames) / elapsed;
    m_latencyMs = m_latencySum / static_cast<double>(m_frames);
    // Counting restarts at this frame, not at the nominal end of the period, so a late frame's
    // delay is not counted twice.
    m_periodStart = now;
    m_frames = 0;
    m_latencySum = 0.0;
    return true;
}

std::wstring FormatViewTitle(LONG width, LONG height, double fps, double latencyMs) {
    wchar_t title[128];
    if (fps <= 0.0) {
        std::swprintf(title, sizeof(title) / sizeof(title[0]), L"tavrin-grab: %ldx%ld",
                      static_cast<long>(width), static_cast<long>(height));
        return title;
    }
    std::swprintf(title, sizeof(title) / sizeof(title[0]),
                  L"tavrin-grab: %ldx%ld, %.1f fps, latency %.1f ms", static_cast<long>(width),
                  static_cast<long>(height), fps, latencyMs);
    return title;
}

std::wstring FormatEndedTitle(LONG width, LONG height, unsigned long frames) {
    wchar_t title[128];
    std::swprintf(title, sizeof(title) / sizeof(title[0]), L"tavrin-grab: %ldx%ld, the file ended after %lu frame%ls",
                  static_cast<long>(width), static_cast<long>(height), frames, frames == 1 ? L"" : L"s");
    return title;
}

std::wstring FormatWaitingTitle(LONG width, LONG height, double seconds) {
    wchar_t title[128];
    std::swprintf(title, sizeof(title) / sizeof(title[0]),
                  L"tavrin-grab: %ldx%ld, waiting for frames\u2026 %lu s", static_cast<long>(width),
                  static_cast<long>(height), static_cast<unsigned long>(seconds + 0.5));
    // Adding 0.5 before the cast rounds to the nearest second: 11.6 shows as 12.
    return title;
}
