// Eight RGB pixels to sixteen YUY2 bytes in SSE2, shared by the SSE2 and
// SSSE3 kernels. Internal linkage on purpose: each kernel file is compiled
// for its own instruction set, and the linker must not swap one file's copy
// for another's.
#pragma once

#include <emmintrin.h>

#include "bt601limited.h"

namespace {

inline __m128i Words(int value) { return _mm_set1_epi16(static_cast<short>(value)); }
// low in the even words, high in the odd ones.
inline __m128i WordPairs(int low, int high) {
    return _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(high) << 16) | (static_cast<unsigned>(low) & 0xFFFF)));
}

// Each pixel's channel at byte shift of its 32 bits, eight pixels as words.
inline __m128i ChannelWords(__m128i pixels0, __m128i pixels1, int shift) {
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(pixels0, shift), byteMask),
                           _mm_and_si128(_mm_srli_epi32(pixels1, shift), byteMask));
}

// The sum of each pixel pair in both of its words.
inline __m128i PairSums(__m128i words) {
    return _mm_add_epi16(words, _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0xB1), 0xB1));
}

// a * ca + b * cb + c * cc + bias, shifted down by 8, in 16-bit lanes: the
// sums lie in 0-65535 (see bt601limited.h), so the lanes' wrap-around is exact.
inline __m128i WeightedSum(__m128i a, __m128i ca, __m128i b, __m128i cb, __m128i c, __m128i cc, int bias) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, ca), _mm_mullo_epi16(b, cb)),
                                      _mm_add_epi16(_mm_mullo_epi16(c, cc), Words(bias)));
    return _mm_srli_epi16(sum, 8);
}

// pixels0 and pixels1 hold pixels 0-3 and 4-7 as B G R X; returns their YUY2.
inline __m128i Yuy2OfRgbPixels(__m128i pixels0, __m128i pixels1) {
    using namespace bt601limited;
    const __m128i blue = ChannelWords(pixels0, pixels1, 0);
    const __m128i green = ChannelWords(pixels0, pixels1, 8);
    const __m128i red = ChannelWords(pixels0, pixels1, 16);
    const __m128i luma =
        WeightedSum(red, Words(kLumaRed), green, Words(kLumaGreen), blue, Words(kLumaBlue), kLumaBias);
    // U in each pair's first word, V in its second, as YUY2 lays them.
    const __m128i chroma = WeightedSum(PairSums(red), WordPairs(kCbRed, kCrRed), PairSums(green),
                                       WordPairs(kCbGreen, kCrGreen), PairSums(blue), WordPairs(kCbBlue, kCrBlue),
                                       kChromaBias);
    return _mm_or_si128(luma, _mm_slli_epi16(chroma, 8));
}

}  // namespace
