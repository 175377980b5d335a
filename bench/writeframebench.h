#pragma once
// WriteFrame into a real named mapping against a plain memcpy of the same
// bytes into the same view, for YUY2 frames from 320x240 to 3840x2160 and the
// 20x20 probe, with a fixed-plus-per-byte cost fit over all of them.

#include "benchreport.h"
#include "interleavedtiming.h"

// Rows: section "writeframe"; cases "WriteFrame", "memcpy" (to the rows'
// place behind the header), "memcpy aligned" (to the view's start),
// "WriteFrame/memcpy", and the fits "WriteFrame fit" and "memcpy fit".
void RunWriteFrameBench(CBenchReport& report, const TimingPlan& plan);
