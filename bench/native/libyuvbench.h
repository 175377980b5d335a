#pragma once
// Our conversions against libyuv's, pair by pair: both sides take turns in
// every repeat, and the ratio is taken repeat by repeat.

#include <vector>

#include "benchreport.h"
#include "interleavedtiming.h"
#include "libyuvpairs.h"

// Rows: section "libyuv"; per size each pair's name and its libyuv calls
// with metric "time" (us), "<name>/libyuv" with "ratio" and "goal" (x). The
// goal is 1.0 where libyuv needs one call, 0.8 where it needs two.
void RunLibyuvBench(CBenchReport& report, const TimingPlan& plan, const std::vector<CLibyuvPair>& pairs);
