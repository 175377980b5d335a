// The frame rate a stream's header states, from the source's frame time.
#pragma once

#include <windows.h>

#include <cstdint>

// numerator / denominator frames per second, in lowest terms.
struct CFrameRate {
    uint64_t numerator;
    uint64_t denominator;
};

// What a stream states when the source gives no frame time.
constexpr CFrameRate kDefaultFrameRate = {30, 1};

// The rate of frameTime, in 100 ns units as AvgTimePerFrame gives it: a
// whole rate, or a whole rate in thousands over 1001 (30000/1001 and the
// like), whose frame time is within 100 ns of frameTime; else 10^7 /
// frameTime in lowest terms. kDefaultFrameRate for a frame time that is not
// positive.
CFrameRate FrameRateOf(LONGLONG frameTime);
