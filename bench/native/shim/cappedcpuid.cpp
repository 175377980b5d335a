// The bench's stand-in for pixels/cpuidreading.cpp: the processor's features
// as GCC's and Clang's own detection reports them (which for AVX2 also asks
// whether the system saves the wide registers), as a CPUID reading, capped
// as the bench was asked.
#include "cpuidreading.h"
#include "processorcap.h"

namespace {

CProcessorCap g_cap = CProcessorCap::None;

}  // namespace

void CapProcessorFeatures(CProcessorCap cap) { g_cap = cap; }

CCpuidReading ReadCpuid() {
    __builtin_cpu_init();
    CCpuidReading reading;
    reading.highestLeaf = 7;
    if (g_cap != CProcessorCap::Sse2 && __builtin_cpu_supports("ssse3")) reading.leaf1Ecx |= kCpuidSsse3;
    if (g_cap == CProcessorCap::None && __builtin_cpu_supports("avx2")) {
        reading.leaf1Ecx |= kCpuidOsXsave | kCpuidAvx;
        reading.leaf7Ebx |= kCpuidAvx2;
        reading.xcr0 = kXcr0SseAndAvxState;
    }
    return reading;
}
