// Eight RGB pixels to sixteen YUY2 bytes in SSE2, shared by the SSE2 and
// SSSE3 kernels. Internal linkage on purpose: each kernel file is compiled
// for its own instruction set, and the linker must not swap one file's copy
// for another's.
#pragma once

#include <emmintrin.h>

#include "bt601limited.h"

namespace {

inline __m128i Words(int value) { return _mm_set1_epi16(static_cast<short>(value)); }

// Each pixel's channel at byte shift of its 32 bits, eight pixels as words.
inline __m128i ChannelWords(__m128i pixels0, __m128i pixels1, int shift) {
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(pixels0, shift), byteMask),
                           _mm_and_si128(_mm_srli_epi32(pixels1, shift), byteMask));
}

// a * ca + b * cb + c * cc + bias, shifted down by 8, in 16-bit lanes: the
// sums lie in 0-65535 (see bt601limited.h), so the lanes' wrap-around is exact.
inline __m128i WeightedSum(__m128i a, int ca, __m128i b, int cb, __m128i c, int cc, int bias) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, Words(ca)), _mm_mullo_epi16(b, Words(cb))),
                                      _mm_add_epi16(_mm_mullo_epi16(c, Words(cc)), Words(bias)));
    return _mm_srli_epi16(sum, 8);
}

// pixels0 and pixels1 hold pixels 0-3 and 4-7 as B G R X; returns their YUY2.
inline __m128i Yuy2OfRgbPixels(__m128i pixels0, __m128i pixels1) {
    using namespace bt601limited;
    const __m128i blue = ChannelWords(pixels0, pixels1, 0);
    const __m128i green = ChannelWords(pixels0, pixels1, 8);
    const __m128i red = ChannelWords(pixels0, pixels1, 16);
    const __m128i luma = WeightedSum(red, kLumaRed, green, kLumaGreen, blue, kLumaBlue, kLumaBias);
    // The low word of each 32 bits takes the pair's sum; the high word is
    // left over and masked off below.
    const __m128i redSum = _mm_add_epi16(red, _mm_srli_epi32(red, 16));
    const __m128i greenSum = _mm_add_epi16(green, _mm_srli_epi32(green, 16));
    const __m128i blueSum = _mm_add_epi16(blue, _mm_srli_epi32(blue, 16));
    const __m128i cb = WeightedSum(redSum, kCbRed, greenSum, kCbGreen, blueSum, kCbBlue, kChromaBias);
    const __m128i cr = WeightedSum(redSum, kCrRed, greenSum, kCrGreen, blueSum, kCrBlue, kChromaBias);
    const __m128i chroma = _mm_or_si128(_mm_and_si128(cb, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(cr, 16));
    return _mm_or_si128(luma, _mm_slli_epi16(chroma, 8));
}

}  // namespace
