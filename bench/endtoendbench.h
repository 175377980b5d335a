#pragma once
// Frame hand-off end to end in real graphs with an unpaced YUY2 source and no
// graph clock:
//   Tavrin, with a consumer in another process asking for every frame, the
//   frame either used in place or copied out of the region;
//   the runtime's Sample Grabber with a BufferCB that copies each frame, into
//   the Null Renderer; and the same grabber only counting (SampleCB), which
//   shows what the source and the graph cost without a copy;
//   for the profile: the Tavrin graph while nobody asks (what each sample
//   costs the source through the sink's poll), and the consumer against a
//   thread that answers every request at once with no graph (what the
//   signalling alone costs);
// each against the memcpy bound (memcpy bandwidth / frame bytes) that the
// WriteFrame section measured; and Tavrin against the floor of the hand-off
// protocol from the same rounds: 1 / (the counting grabber's time per sample +
// the memcpy of one frame + one signalling-only handshake).

#include <windows.h>

#include "benchreport.h"

struct EndToEndPlan {
    int repeats = 11;
    double windowSeconds = 0.3;
    LONG warmupFrames = 10;
};

// Rows: section "endtoend". Needs the "writeframe" memcpy rows in the report
// for the bound and the floor.
void RunEndToEndBench(CBenchReport& report, const EndToEndPlan& plan);
