#pragma once
// Each conversion of pixels/ beside libyuv's call or calls that do the same
// job. libyuv's matrix and rounding differ from ours, so a pair compares
// time only, never bytes.

#include <cstdint>
#include <functional>
#include <vector>

// Both sides' work for one frame, over the same source bytes; each side
// owns its own output.
struct CPairWork {
    std::function<void()> ours;
    std::function<void()> libyuv;
};

struct CLibyuvPair {
    const char* name;     // ours
    const char* libyuv;   // the calls on libyuv's side
    int libyuvCalls;      // 1, or 2 with an intermediate picture
    CPairWork (*prepare)(int width, int height);
};

// The sink's conversions into YUY2 and the consumer library's out of it.
std::vector<CLibyuvPair> LibyuvPairs();
