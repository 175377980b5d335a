#pragma once
// Pixel conversions against a memcpy of the YUY2 frame of the same size,
// measured in the same run, at 640x480 to 3840x2160. The section is a table
// of cases; each list below adds its rows to it.

#include <functional>
#include <vector>

#include "benchreport.h"
#include "benchsizes.h"
#include "interleavedtiming.h"

constexpr double kNoMemcpyGoal = 0;

// One frame's conversion, its buffers made and owned by the callable.
using ConversionWork = std::function<void()>;

struct ConversionCase {
    const char* name;
    // The goal: at most this many times the memcpy's time; kNoMemcpyGoal
    // where the native bench's libyuv pairs hold the goal and the ratio is
    // information.
    double goal;
    // The work for a frame of size; empty when its buffers cannot be made.
    ConversionWork (*prepare)(const FrameSize& size);
};

// The consumer library's conversions out of YUY2, through TavrinConvertFrame.
std::vector<ConversionCase> ConsumerConversionCases();
// The sink's incoming formats laid as YUY2 are the second list,
// SinkConversionCases (sinkconversioncases.h).

// Rows: section "conversion"; per size the case "memcpy" and each case with
// metric "time" (us), "<name>/memcpy" with "ratio" and, where the case has
// one, "goal" (x).
void RunConversionBench(CBenchReport& report, const TimingPlan& plan, const std::vector<ConversionCase>& cases);
