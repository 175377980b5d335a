#pragma once
// The cost of a sample nobody asked for: IMemInputPin::Receive on the sink's
// running input pin with the start event not signalled, against a bare
// WaitForSingleObject(handle, 0), with the allocations made on that path
// counted, and the stages of the path timed one by one; also SetEvent, which
// a requested frame adds, and the runtime allocator's round of GetBuffer and
// Release, which every sample costs upstream.

#include "benchreport.h"
#include "interleavedtiming.h"

// Rows: section "receive"; cases "Receive unrequested", "WaitForSingleObject 0",
// "Receive/wait", the "stage ..." cases and "allocations".
void RunReceiveBench(CBenchReport& report, const TimingPlan& plan);
