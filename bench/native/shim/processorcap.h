// The bench's cap on what the processor reading reports, so that a run
// can time the narrower vector paths on a machine that has wider ones. Set it
// before the first conversion: the conversions ask once a process.
#pragma once

enum class CProcessorCap {
    None,   // the processor's own answer
    Sse2,   // neither SSSE3 nor AVX2
    Ssse3,  // no AVX2
};

void CapProcessorFeatures(CProcessorCap cap);
