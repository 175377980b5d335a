#include "cpuidreading.h"

// The compilers' CPUID and XGETBV, the one place that needs either.
#if defined(_MSC_VER)
#include <immintrin.h>
#include <intrin.h>
#else
#include <cpuid.h>
#endif

namespace {

void ReadLeaf(uint32_t leaf, uint32_t (&registers)[4]) {
#if defined(_MSC_VER)
    int words[4];
    __cpuidex(words, static_cast<int>(leaf), 0);
    for (int i = 0; i < 4; ++i) registers[i] = static_cast<uint32_t>(words[i]);
#else
    __cpuid_count(leaf, 0, registers[0], registers[1], registers[2], registers[3]);
#endif
}

uint64_t ReadXcr0() {
#if defined(_MSC_VER)
    return _xgetbv(0);
#else
    // The instruction rather than _xgetbv, which GCC offers only to code
    // compiled for XSAVE.
    uint32_t low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<uint64_t>(high) << 32) | low;
#endif
}

}  // namespace

CCpuidReading ReadCpuid() {
    CCpuidReading reading;
    uint32_t registers[4];  // EAX, EBX, ECX, EDX
    ReadLeaf(0, registers);
    reading.highestLeaf = registers[0];
    if (reading.highestLeaf >= 1) {
        ReadLeaf(1, registers);
        reading.leaf1Ecx = registers[2];
    }
    if (reading.highestLeaf >= 7) {
        ReadLeaf(7, registers);
        reading.leaf7Ebx = registers[1];
    }
    if (reading.leaf1Ecx & kCpuidOsXsave) reading.xcr0 = ReadXcr0();
    return reading;
}
