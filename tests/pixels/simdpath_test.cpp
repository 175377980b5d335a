// The choice of the vector path from a CPUID reading the test makes up: what
// processors and systems report, and what some of them leave out.
#include <gtest/gtest.h>

#include "simdpath.h"

namespace {

// A processor of today under a system that saves the x87, SSE and AVX state.
constexpr uint32_t kAllLeaf1 = kCpuidSsse3 | kCpuidOsXsave | kCpuidAvx;
constexpr uint64_t kX87SseAvx = 0x7;

struct ReadingCase {
    const char* what;
    CCpuidReading reading;
    CSimdPath path;
};

const ReadingCase kCases[] = {
    {"a processor with AVX2 under a system that saves the YMM registers", {0xD, kAllLeaf1, kCpuidAvx2, kX87SseAvx},
     CSimdPath::Avx2},
    {"the AVX-512 state saved too", {0xD, kAllLeaf1, kCpuidAvx2, 0xE7}, CSimdPath::Avx2},
    {"nothing past SSE2", {0xD, 0, 0, 0}, CSimdPath::Sse2},
    {"SSSE3 without AVX2", {0xD, kCpuidSsse3, 0, 0}, CSimdPath::Ssse3},
    {"AVX2 where the system enabled no XGETBV (no OSXSAVE)", {0xD, kCpuidSsse3 | kCpuidAvx, kCpuidAvx2, 0},
     CSimdPath::Ssse3},
    {"AVX2 where the system saves no upper YMM halves (XCR0 bit 2 clear)", {0xD, kAllLeaf1, kCpuidAvx2, 0x3},
     CSimdPath::Ssse3},
    {"AVX2 where the system saves no SSE state (XCR0 bit 1 clear)", {0xD, kAllLeaf1, kCpuidAvx2, 0x5},
     CSimdPath::Ssse3},
    {"AVX2 without AVX, as a hypervisor may report it", {0xD, kCpuidSsse3 | kCpuidOsXsave, kCpuidAvx2, kX87SseAvx},
     CSimdPath::Ssse3},
    {"leaf 7 above the highest leaf, whose words mean nothing", {6, kAllLeaf1, kCpuidAvx2, kX87SseAvx},
     CSimdPath::Ssse3},
    {"AVX2 without SSSE3, whose rows the AVX2 path falls back to", {0xD, kCpuidOsXsave | kCpuidAvx, kCpuidAvx2,
     kX87SseAvx}, CSimdPath::Sse2},
    {"leaf 1 above the highest leaf", {0, kAllLeaf1, kCpuidAvx2, kX87SseAvx}, CSimdPath::Sse2},
};

TEST(SimdPath, TheReadingChoosesThePathItsProcessorAndSystemRun) {
    for (const ReadingCase& c : kCases) {
        EXPECT_EQ(SimdPathFor(c.reading), c.path) << c.what << ": " << SimdPathName(SimdPathFor(c.reading))
                                                  << ", not " << SimdPathName(c.path);
    }
}

}  // namespace
