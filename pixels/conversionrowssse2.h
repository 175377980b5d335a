// The matrix in 16-bit lanes, split as 298 = 256 + 42, 409 = 256 + 153,
// -208 = -256 + 48 and 516 = 512 + 4, so that (c + k) >> 8 becomes a whole
// part plus (small sum) >> 8, which stays within 16 bits and floors alike:
// the reference's bytes exactly.
//
// The SSE2 matrix rows, shared with the paths that only lay their pixels
// differently. The functions are internal to each file that includes this
// one: a file built for a later instruction set must not lend its copies to
// the SSE2 file (nor the linker pick them for it).
#pragma once

#include <emmintrin.h>

#include "conversionrows.h"

namespace {

constexpr int kLumaRest = kLumaFactor - 256;
constexpr int kRedRest = kRedFromV - 256;
constexpr int kGreenRest = 256 - kGreenFromV;
constexpr int kBlueRest = kBlueFromU - 512;
static_assert(kLumaRest >= 0 && kLumaRest < 64 && kRedRest >= 0 && kRedRest < 160 && kGreenRest >= 0 &&
                  kGreenRest < 64 && kBlueRest >= 0 && kBlueRest < 16 && kGreenFromU < 128,
              "the 16-bit split holds for these factors only");

constexpr int kStep = 16;  // pixels a step

// The factors above, read once a row at run time: as constants the compiler
// trades each multiply for a longer chain of shifts and adds, which costs a
// step more than the multiplies it saves.
// (Blue's 4 stays a constant: a shift.)
struct CMatrixFactors {
    short luma, red, greenFromU, greenFromV;
};
inline CMatrixFactors MatrixFactors() {
    static volatile const short factors[] = {kLumaRest, kRedRest, -kGreenFromU, kGreenRest};
    return {factors[0], factors[1], factors[2], factors[3]};
}

inline __m128i Load(const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(BYTE* p, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value); }

// 16 four-byte pixels first, second, third, 255, in four registers.
inline void InterleaveSse2(__m128i first, __m128i second, __m128i third, __m128i out[4]) {
    const __m128i opaque = _mm_set1_epi8(-1);
    const __m128i lowPairs = _mm_unpacklo_epi8(first, second);
    const __m128i highPairs = _mm_unpackhi_epi8(first, second);
    const __m128i lowRest = _mm_unpacklo_epi8(third, opaque);
    const __m128i highRest = _mm_unpackhi_epi8(third, opaque);
    out[0] = _mm_unpacklo_epi16(lowPairs, lowRest);
    out[1] = _mm_unpackhi_epi16(lowPairs, lowRest);
    out[2] = _mm_unpacklo_epi16(highPairs, highRest);
    out[3] = _mm_unpackhi_epi16(highPairs, highRest);
}

// Four registers of 12 bytes each (the rest zero) as 48 bytes at out.
inline void StoreTwelveByteChunksSse2(BYTE* out, const __m128i c[4]) {
    Store(out, _mm_or_si128(c[0], _mm_slli_si128(c[1], 12)));
    Store(out + 16, _mm_or_si128(_mm_srli_si128(c[1], 4), _mm_slli_si128(c[2], 8)));
    Store(out + 32, _mm_or_si128(_mm_srli_si128(c[2], 8), _mm_slli_si128(c[3], 4)));
}

// 16 pixels of three bytes at out, blue or red first; compact turns four
// four-byte pixels into 12 bytes, the rest zero.
template <bool blueFirst, __m128i (*compact)(__m128i)>
struct CThreeByteStoreSse2 {
    static constexpr int kPixelBytes = 3;
    void operator()(BYTE* out, __m128i b, __m128i g, __m128i r) const {
        __m128i pixels[4];
        if (blueFirst)
            InterleaveSse2(b, g, r, pixels);
        else
            InterleaveSse2(r, g, b, pixels);
        __m128i c[4];
        for (int i = 0; i < 4; ++i) c[i] = compact(pixels[i]);
        StoreTwelveByteChunksSse2(out, c);
    }
};

// One channel of 8 pixels: whole + (luma + rest) >> 8, as words.
inline __m128i Channel(__m128i luma, __m128i rest, __m128i whole) {
    return _mm_add_epi16(_mm_srai_epi16(_mm_add_epi16(luma, rest), 8), whole);
}

// The matrix for 16 pixels a step; the chroma terms once per pair, then
// spread over both pixels of it. The rows' ends go to rest.
template <class StorePixels>
void PixelRowSse2(const BYTE* yuy2, LONG width, BYTE* out, CPixelRow rest) {
    const StorePixels store;
    const __m128i lowWords = _mm_set1_epi16(0x00FF);
    const __m128i lowDwords = _mm_set1_epi32(0xFFFF);
    const __m128i offset = _mm_set1_epi16(128);
    const __m128i rounding = _mm_set1_epi16(kMatrixRounding);
    const CMatrixFactors factors = MatrixFactors();
    const __m128i lumaFactor = _mm_set1_epi16(factors.luma);
    const __m128i redFactor = _mm_set1_epi16(factors.red);
    const __m128i greenFromU = _mm_set1_epi16(factors.greenFromU);
    const __m128i greenFromV = _mm_set1_epi16(factors.greenFromV);
    LONG x = 0;
    for (; x + kStep <= width; x += kStep) {
        const __m128i halves[2] = {Load(yuy2 + 2 * x), Load(yuy2 + 2 * x + 16)};
        const __m128i chroma0 = _mm_srli_epi16(halves[0], 8);  // U V U V as words
        const __m128i chroma1 = _mm_srli_epi16(halves[1], 8);
        const __m128i d = _mm_sub_epi16(
            _mm_packs_epi32(_mm_and_si128(chroma0, lowDwords), _mm_and_si128(chroma1, lowDwords)), offset);
        const __m128i e = _mm_sub_epi16(_mm_packs_epi32(_mm_srli_epi32(chroma0, 16), _mm_srli_epi32(chroma1, 16)),
                                        offset);
        const __m128i redRest = _mm_add_epi16(_mm_mullo_epi16(e, redFactor), rounding);
        const __m128i greenRest = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(d, greenFromU),
                                                              _mm_mullo_epi16(e, greenFromV)),
                                                rounding);
        const __m128i blueRest = _mm_add_epi16(_mm_mullo_epi16(d, _mm_set1_epi16(kBlueRest)), rounding);
        const __m128i twiceD = _mm_add_epi16(d, d);
        __m128i b[2], g[2], r[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i y = _mm_sub_epi16(_mm_and_si128(halves[h], lowWords), _mm_set1_epi16(16));
            const __m128i luma = _mm_mullo_epi16(y, lumaFactor);
            // Pairs 0-3 for pixels 0-7, pairs 4-7 for pixels 8-15.
            const auto spread = [h](__m128i pairs) {
                return h == 0 ? _mm_unpacklo_epi16(pairs, pairs) : _mm_unpackhi_epi16(pairs, pairs);
            };
            const __m128i pixelE = spread(e);
            r[h] = Channel(luma, spread(redRest), _mm_add_epi16(y, pixelE));
            g[h] = Channel(luma, spread(greenRest), _mm_sub_epi16(y, pixelE));
            b[h] = Channel(luma, spread(blueRest), _mm_add_epi16(y, spread(twiceD)));
        }
        store(out + StorePixels::kPixelBytes * x, _mm_packus_epi16(b[0], b[1]), _mm_packus_epi16(g[0], g[1]),
              _mm_packus_epi16(r[0], r[1]));
    }
    if (x < width) rest(yuy2 + 2 * x, width - x, out + StorePixels::kPixelBytes * x);
}

}  // namespace
