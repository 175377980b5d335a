#include <windows.h>

#include "processorcap.h"

namespace {

// The PF_* values that the pixel conversions ask for.
constexpr DWORD kSsse3Feature = 36;
constexpr DWORD kAvx2Feature = 40;

CProcessorCap g_cap = CProcessorCap::None;

}  // namespace

void CapProcessorFeatures(CProcessorCap cap) { g_cap = cap; }

// GCC's and Clang's CPUID reading; for AVX2 it also checks that the system
// saves the wide registers, as Windows' answer does.
BOOL IsProcessorFeaturePresent(DWORD feature) {
    __builtin_cpu_init();
    switch (feature) {
    case kSsse3Feature: return g_cap != CProcessorCap::Sse2 && __builtin_cpu_supports("ssse3");
    case kAvx2Feature: return g_cap == CProcessorCap::None && __builtin_cpu_supports("avx2");
    default: return 0;
    }
}
