// The vector instruction paths that pixel conversions can take, and which of
// them this machine runs. SSE2 is the baseline of both bitnesses; SSSE3 and
// AVX2 are taken only where the processor and the system report them, never
// because of how the code was compiled.
#pragma once

enum class CSimdPath {
    Scalar,  // the reference every other path must match byte for byte
    Sse2,
    Ssse3,
    Avx2,
};

// Whether this machine runs path: Scalar and Sse2 always; Ssse3 and Avx2 as
// IsProcessorFeaturePresent reports them (AVX2 only where the system saves
// the wide registers, which that report includes).
bool IsSimdPathAvailable(CSimdPath path);

// The fastest path this machine runs. Asked once per process and kept.
CSimdPath BestSimdPath();
