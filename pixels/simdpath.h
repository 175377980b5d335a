// The vector instruction paths that pixel conversions can take, and which of
// them this machine runs. SSE2 is the baseline of both bitnesses; SSSE3 and
// AVX2 are taken only where the processor and the system report them, never
// because of how the code was compiled.
#pragma once

#include "cpuidreading.h"

enum class CSimdPath {
    Scalar,  // the reference every other path must match byte for byte
    Sse2,
    Ssse3,
    Avx2,
};

// The fastest path a processor of this reading runs: Ssse3 where it reports
// SSSE3; Avx2 where it reports SSSE3 too (whose rows the AVX2 path falls
// back to), AVX2 and AVX within its highest leaf, and the system saves the
// YMM registers (OSXSAVE, and XCR0 with the SSE and AVX state); else Sse2.
// It reads the processor itself: a system's feature query can lag behind
// the processor (older builds of Windows 10 answer no for SSSE3 and AVX2).
CSimdPath SimdPathFor(const CCpuidReading& reading);

// Whether this machine runs path: Scalar and Sse2 always; Ssse3 and Avx2 as
// SimdPathFor this processor's reading says.
bool IsSimdPathAvailable(CSimdPath path);

// The fastest path this machine runs. Asked once per process and kept.
CSimdPath BestSimdPath();

// The path's name as the bench prints it: "scalar", "SSE2", "SSSE3", "AVX2".
const char* SimdPathName(CSimdPath path);
