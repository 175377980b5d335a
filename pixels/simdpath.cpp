#include "simdpath.h"

#include <windows.h>

namespace {

// The documented PF_* values, which older headers do not declare.
constexpr DWORD kSsse3Feature = 36;  // PF_SSSE3_INSTRUCTIONS_AVAILABLE
constexpr DWORD kAvx2Feature = 40;   // PF_AVX2_INSTRUCTIONS_AVAILABLE

CSimdPath DetectBestPath() {
    if (IsProcessorFeaturePresent(kAvx2Feature) && IsProcessorFeaturePresent(kSsse3Feature)) return CSimdPath::Avx2;
    if (IsProcessorFeaturePresent(kSsse3Feature)) return CSimdPath::Ssse3;
    return CSimdPath::Sse2;
}

}  // namespace

bool IsSimdPathAvailable(CSimdPath path) { return static_cast<int>(path) <= static_cast<int>(BestSimdPath()); }

CSimdPath BestSimdPath() {
    // A function-local static: set once, thread-safe, and no system call per
    // frame.
    static const CSimdPath best = DetectBestPath();
    return best;
}
