// 128-bit lanes for the vector kernels' shared arithmetic (rgbpixels.h), the
// loads and stores of the SSE2 and SSSE3 kernels, and the shuffle that the
// SSSE3 and AVX2 kernels reorder packed 4:2:2 with. Internal linkage: each
// kernel file is compiled for its own instruction set.
#pragma once

#include <emmintrin.h>

#include "yuy2conversion.h"

namespace {

struct CSse2Lanes {
    using Vector = __m128i;
    static Vector Load(const BYTE* source) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)); }
    static void Store(BYTE* dest, Vector value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), value); }
    static Vector Words(int value) { return _mm_set1_epi16(static_cast<short>(value)); }
    static Vector Dwords(int value) { return _mm_set1_epi32(value); }
    static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector Add(Vector a, Vector b) { return _mm_add_epi16(a, b); }
    static Vector Multiply(Vector a, Vector b) { return _mm_mullo_epi16(a, b); }
    static Vector ShiftRightWords(Vector a, int bits) { return _mm_srli_epi16(a, bits); }
    static Vector ShiftLeftWords(Vector a, int bits) { return _mm_slli_epi16(a, bits); }
    static Vector ShiftRightDwords(Vector a, int bits) { return _mm_srli_epi32(a, bits); }
    static Vector PackDwords(Vector a, Vector b) { return _mm_packs_epi32(a, b); }
    static Vector SwapWordPairs(Vector a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xB1), 0xB1); }
};

// For _mm_shuffle_epi8 on four V U Y A pixels: their Y bytes into the even
// bytes of a YUY2 half row, and from the pairs' averages (each pixel's dword
// holding its pair's) the U and V bytes into the odd ones; the high half zero.
inline __m128i AyuvLumaOrder() { return _mm_setr_epi8(2, -1, 6, -1, 10, -1, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1); }
inline __m128i AyuvChromaOrder() {
    return _mm_setr_epi8(-1, 1, -1, 0, -1, 9, -1, 8, -1, -1, -1, -1, -1, -1, -1, -1);
}

// The byte order that takes each packed 4:2:2 pair of format to Y0 U Y1 V.
inline __m128i PairOrderOf(CPictureFormat format) {
    return format == CPictureFormat::Uyvy ? _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)
                                          : _mm_setr_epi8(0, 3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13);
}

}  // namespace
