// 256-bit lanes for the AVX2 kernels, the counterpart of sse2lanes.h. Most
// AVX2 byte operations stay within each 128-bit half, so the kernels put
// results back in order before a store. Internal linkage, as there.
#pragma once

#include <immintrin.h>

#include "ssse3lanes.h"

namespace {

struct CAvx2Lanes {
    using Vector = __m256i;
    static Vector Load(const BYTE* source) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source)); }
    static void Store(BYTE* dest, Vector value) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest), value); }
    // A streaming store past the caches; dest lies on 32 bytes.
    static void Stream(BYTE* dest, Vector value) { _mm256_stream_si256(reinterpret_cast<__m256i*>(dest), value); }
    static Vector Words(int value) { return _mm256_set1_epi16(static_cast<short>(value)); }
    static Vector Dwords(int value) { return _mm256_set1_epi32(value); }
    static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector Add(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    static Vector Multiply(Vector a, Vector b) { return _mm256_mullo_epi16(a, b); }
    static Vector ShiftRightWords(Vector a, int bits) { return _mm256_srli_epi16(a, bits); }
    static Vector ShiftRightSignedWords(Vector a, int bits) { return _mm256_srai_epi16(a, bits); }
    static Vector ShiftLeftWords(Vector a, int bits) { return _mm256_slli_epi16(a, bits); }
    static Vector ShiftRightDwords(Vector a, int bits) { return _mm256_srli_epi32(a, bits); }
    static Vector PackDwords(Vector a, Vector b) { return _mm256_packs_epi32(a, b); }
    static Vector SwapWordPairs(Vector a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xB1), 0xB1); }
    static Vector ChannelWordsOf(Vector pixels0, Vector pixels1, int channel) {
        return _mm256_or_si256(_mm256_shuffle_epi8(pixels0, Twice(ChannelOrder(channel, false))),
                               _mm256_shuffle_epi8(pixels1, Twice(ChannelOrder(channel, true))));
    }
    static Vector PackBytes(Vector a, Vector b) { return _mm256_packus_epi16(a, b); }
    static Vector AverageBytes(Vector a, Vector b) { return _mm256_avg_epu8(a, b); }
    static Vector UnpackLowBytes(Vector a, Vector b) { return _mm256_unpacklo_epi8(a, b); }
    static Vector UnpackHighBytes(Vector a, Vector b) { return _mm256_unpackhi_epi8(a, b); }

    // Pixels 0-3, 8-11 | 4-7, 12-15: the halves' packing and interleaving in
    // yuvpixels.h then leave pixels 0-7 in one register and 8-15 in the next.
    static Vector ArrangeYuy2(Vector yuy2) { return _mm256_permute4x64_epi64(yuy2, _MM_SHUFFLE(3, 1, 2, 0)); }
    struct YuvPixels {
        Vector yu, yv;
    };
    static YuvPixels SplitYuy2(Vector yuy2) {
        return {_mm256_shuffle_epi8(yuy2, Twice(LumaBlueOrder())), _mm256_shuffle_epi8(yuy2, Twice(LumaRedOrder()))};
    }
    using PairFactor = Vector;
    static PairFactor PairFactorOf(int luma, int chroma) { return Twice(BytePairs(luma, chroma)); }
    static Vector DotU(const YuvPixels& p, PairFactor f) { return _mm256_maddubs_epi16(p.yu, f); }
    static Vector DotV(const YuvPixels& p, PairFactor f) { return _mm256_maddubs_epi16(p.yv, f); }

    static constexpr int kChunks = 2;
    static void SplitChunks(Vector value, __m128i* chunks) {
        chunks[0] = _mm256_castsi256_si128(value);
        chunks[1] = _mm256_extracti128_si256(value, 1);
    }
    static __m128i CompactPixels(__m128i pixels) { return CSsse3Lanes::CompactPixels(pixels); }

    // value in both 128-bit halves.
    static Vector Twice(__m128i value) { return _mm256_broadcastsi128_si256(value); }
    static Vector Join(__m128i low, __m128i high) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    }
};

}  // namespace
