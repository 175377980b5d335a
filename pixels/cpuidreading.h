// What the processor reports of itself through CPUID, and of the state the
// system saves through XGETBV: the few words that the choice of a vector
// path (simdpath.h) reads.
#pragma once

#include <cstdint>

struct CCpuidReading {
    uint32_t highestLeaf = 0;  // leaf 0, EAX
    uint32_t leaf1Ecx = 0;     // leaf 1, ECX
    uint32_t leaf7Ebx = 0;     // leaf 7 subleaf 0, EBX; 0 above the highest leaf
    uint64_t xcr0 = 0;         // XGETBV(0); 0 without OSXSAVE
};

// The bits of the reading, as the processor manuals define them.
constexpr uint32_t kCpuidSsse3 = 1u << 9;     // leaf 1 ECX
constexpr uint32_t kCpuidOsXsave = 1u << 27;  // leaf 1 ECX: the system enabled XGETBV
constexpr uint32_t kCpuidAvx = 1u << 28;      // leaf 1 ECX
constexpr uint32_t kCpuidAvx2 = 1u << 5;      // leaf 7 EBX
// XCR0: the system saves the XMM registers (bit 1) and the upper halves of
// the YMM registers (bit 2) across a thread switch.
constexpr uint64_t kXcr0SseAndAvxState = (1u << 1) | (1u << 2);

// This processor's reading. XGETBV runs only where OSXSAVE says the system
// enabled it; elsewhere it would fault.
CCpuidReading ReadCpuid();
