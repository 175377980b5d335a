/*
 * Reduces one CPUID reading to the widest usable path, which BestSimdPath keeps and
 * IsSimdPathAvailable compares against.
 */
#include "simdpath.h"

CSimdPath SimdPathFor(const CCpuidReading& reading) {
    const bool ssse3 = reading.highestLeaf >= 1 && (reading.leaf1Ecx & kCpuidSsse3);
    if (!ssse3) return CSimdPath::Sse2;
    // The masked value must equal the whole mask: a plain nonzero test would pass with just one
    // state bit set.
    const bool avx2 = reading.highestLeaf >= 7 && (reading.leaf7Ebx & kCpuidAvx2) &&
                      (reading.leaf1Ecx & kCpuidAvx) && (reading.leaf1Ecx & kCpuidOsXsave) &&
                      (reading.xcr0 & kXcr0SseAndAvxState) == kXcr0SseAndAvxState;
    return avx2 ? CSimdPath::Avx2 : CSimdPath::Ssse3;
}

// Relies on CSimdPath's order, narrowest first: with Ssse3 (2) best, Sse2 (1) passes and Avx2 (3)
// does not.
bool IsSimdPathAvailable(CSimdPath path) { return static_cast<int>(path) <= static_cast<int>(BestSimdPath()); }

CSimdPath BestSimdPath() {
    // A function-local static: read once, thread-safe, and no CPUID per frame.
    static const CSimdPath best = SimdPathFor(ReadCpuid());
    return best;
}

const char* SimdPathName(CSimdPath path) {
    switch (path) {
    case CSimdPath::Scalar: return "scalar";
    case CSimdPath::Sse2: return "SSE2";
    case CSimdPath::Ssse3: return "SSSE3";
    case CSimdPath::Avx2: return "AVX2";
    }
    return "unknown";
}
