#pragma once
// Wall-clock timing on the monotonic clock (the performance counter on
// Windows), in standard C++ so that the native bench times alike.

#include <chrono>

class CStopwatch {
public:
    CStopwatch() { Restart(); }

    void Restart() { m_start = Clock::now(); }

    double ElapsedSeconds() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }

    // Seconds since an arbitrary fixed origin; differences of two calls are
    // comparable across threads of one process.
    static double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_start;
};
