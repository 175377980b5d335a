// The 128-bit lanes of sse2lanes.h with SSSE3's byte shuffle and its
// multiply-add of byte pairs, for the files built for SSSE3 or later.
#pragma once

#include <tmmintrin.h>

#include "sse2lanes.h"

namespace {

// The byte pairs Y, U and Y, V of each pixel of a register of YUY2.
inline __m128i LumaBlueOrder() { return _mm_setr_epi8(0, 1, 2, 1, 4, 5, 6, 5, 8, 9, 10, 9, 12, 13, 14, 13); }
inline __m128i LumaRedOrder() { return _mm_setr_epi8(0, 3, 2, 3, 4, 7, 6, 7, 8, 11, 10, 11, 12, 15, 14, 15); }
// luma and chroma, each -128 to 127, in every byte pair.
inline __m128i BytePairs(int luma, int chroma) {
    const unsigned pair = (static_cast<unsigned>(chroma) << 8) | (static_cast<unsigned>(luma) & 0xFF);
    return _mm_set1_epi16(static_cast<short>(pair));
}

// The byte shuffle that takes byte channel of four 32-bit pixels to words
// in the low half of a register, or in its high half.
inline __m128i ChannelOrder(int channel, bool high) {
    const char c = static_cast<char>(channel), z = -1;
    return high ? _mm_setr_epi8(z, z, z, z, z, z, z, z, c, z, c + 4, z, c + 8, z, c + 12, z)
                : _mm_setr_epi8(c, z, c + 4, z, c + 8, z, c + 12, z, z, z, z, z, z, z, z, z);
}

struct CSsse3Lanes : CSse2Lanes {
    // Two shuffles where SSE2 shifts, masks and packs.
    static Vector ChannelWordsOf(Vector pixels0, Vector pixels1, int channel) {
        return _mm_or_si128(_mm_shuffle_epi8(pixels0, ChannelOrder(channel, false)),
                            _mm_shuffle_epi8(pixels1, ChannelOrder(channel, true)));
    }
    struct YuvPixels {
        Vector yu, yv;
    };
    static YuvPixels SplitYuy2(Vector yuy2) {
        return {_mm_shuffle_epi8(yuy2, LumaBlueOrder()), _mm_shuffle_epi8(yuy2, LumaRedOrder())};
    }
    // The factors as signed byte pairs; the sums stay within 16 bits
    // (yuvpixels.h), so the multiply-add does not saturate.
    using PairFactor = Vector;
    static PairFactor PairFactorOf(int luma, int chroma) { return BytePairs(luma, chroma); }
    static Vector DotU(const YuvPixels& p, PairFactor f) { return _mm_maddubs_epi16(p.yu, f); }
    static Vector DotV(const YuvPixels& p, PairFactor f) { return _mm_maddubs_epi16(p.yv, f); }
    static __m128i CompactPixels(__m128i pixels) {
        return _mm_shuffle_epi8(pixels, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    }
};

}  // namespace
