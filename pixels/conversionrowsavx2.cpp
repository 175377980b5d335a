// The AVX2 rows: the SSE2 rows' arithmetic, 32 pixels a step. Each 128-bit
// lane works as an SSE2 register would; the lanes are put in pixel order
// where the bytes are stored.
#include <immintrin.h>

#include "conversionrowssse2.h"

namespace {

constexpr int kWideStep = 32;  // pixels a step

__m256i LoadWide(const BYTE* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void StoreWide(BYTE* p, __m256i value) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), value); }

__m256i Words(int value) { return _mm256_set1_epi16(static_cast<short>(value)); }

__m256i WideChannel(__m256i luma, __m256i rest, __m256i whole) {
    return _mm256_add_epi16(_mm256_srai_epi16(_mm256_add_epi16(luma, rest), 8), whole);
}

// The pixels of a step as four registers of four-byte pixels first,
// second, third, 255: in each register's low lane pixels 4k to 4k + 3 of
// the low half of the step, in its high lane those of pixels 8 further on.
void InterleaveWide(__m256i first, __m256i second, __m256i third, __m256i out[4]) {
    const __m256i opaque = _mm256_set1_epi8(-1);
    const __m256i lowPairs = _mm256_unpacklo_epi8(first, second);
    const __m256i highPairs = _mm256_unpackhi_epi8(first, second);
    const __m256i lowRest = _mm256_unpacklo_epi8(third, opaque);
    const __m256i highRest = _mm256_unpackhi_epi8(third, opaque);
    out[0] = _mm256_unpacklo_epi16(lowPairs, lowRest);   // pixels 0-3 | 8-11
    out[1] = _mm256_unpackhi_epi16(lowPairs, lowRest);   // 4-7 | 12-15
    out[2] = _mm256_unpacklo_epi16(highPairs, highRest); // 16-19 | 24-27
    out[3] = _mm256_unpackhi_epi16(highPairs, highRest); // 20-23 | 28-31
}

struct CWideBgra32Store {
    static constexpr int kPixelBytes = 4;
    void operator()(BYTE* out, __m256i b, __m256i g, __m256i r) const {
        __m256i p[4];
        InterleaveWide(b, g, r, p);
        StoreWide(out, _mm256_permute2x128_si256(p[0], p[1], 0x20));
        StoreWide(out + 32, _mm256_permute2x128_si256(p[0], p[1], 0x31));
        StoreWide(out + 64, _mm256_permute2x128_si256(p[2], p[3], 0x20));
        StoreWide(out + 96, _mm256_permute2x128_si256(p[2], p[3], 0x31));
    }
};

template <bool blueFirst>
struct CWideThreeByteStore {
    static constexpr int kPixelBytes = 3;
    void operator()(BYTE* out, __m256i b, __m256i g, __m256i r) const {
        __m256i p[4];
        if (blueFirst)
            InterleaveWide(b, g, r, p);
        else
            InterleaveWide(r, g, b, p);
        const __m256i compact = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4,
                                                 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        for (int i = 0; i < 4; ++i) p[i] = _mm256_shuffle_epi8(p[i], compact);
        // Pixel order, four pixels of 12 bytes a chunk.
        const __m128i low[4] = {_mm256_castsi256_si128(p[0]), _mm256_castsi256_si128(p[1]),
                                _mm256_extracti128_si256(p[0], 1), _mm256_extracti128_si256(p[1], 1)};
        const __m128i high[4] = {_mm256_castsi256_si128(p[2]), _mm256_castsi256_si128(p[3]),
                                 _mm256_extracti128_si256(p[2], 1), _mm256_extracti128_si256(p[3], 1)};
        StoreTwelveByteChunksSse2(out, low);
        StoreTwelveByteChunksSse2(out + 48, high);
    }
};

template <class StorePixels>
void WidePixelRow(const BYTE* yuy2, LONG width, BYTE* out, CPixelRow rest) {
    const StorePixels store;
    const __m256i lowWords = Words(0x00FF);
    const __m256i lowDwords = _mm256_set1_epi32(0xFFFF);
    const __m256i offset = Words(128);
    const __m256i rounding = Words(kMatrixRounding);
    const CMatrixFactors factors = MatrixFactors();
    const __m256i lumaFactor = Words(factors.luma);
    const __m256i redFactor = Words(factors.red);
    const __m256i greenFromU = Words(factors.greenFromU);
    const __m256i greenFromV = Words(factors.greenFromV);
    LONG x = 0;
    for (; x + kWideStep <= width; x += kWideStep) {
        // Lanes: pixels 0-7 | 8-15 and 16-23 | 24-31.
        const __m256i halves[2] = {LoadWide(yuy2 + 2 * x), LoadWide(yuy2 + 2 * x + 32)};
        const __m256i chroma0 = _mm256_srli_epi16(halves[0], 8);
        const __m256i chroma1 = _mm256_srli_epi16(halves[1], 8);
        // Lanes: pairs 0-3, 8-11 | 4-7, 12-15.
        const __m256i d = _mm256_sub_epi16(
            _mm256_packs_epi32(_mm256_and_si256(chroma0, lowDwords), _mm256_and_si256(chroma1, lowDwords)), offset);
        const __m256i e = _mm256_sub_epi16(
            _mm256_packs_epi32(_mm256_srli_epi32(chroma0, 16), _mm256_srli_epi32(chroma1, 16)), offset);
        const __m256i redRest = _mm256_add_epi16(_mm256_mullo_epi16(e, redFactor), rounding);
        const __m256i greenRest = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(d, greenFromU), _mm256_mullo_epi16(e, greenFromV)),
            rounding);
        const __m256i blueRest = _mm256_add_epi16(_mm256_mullo_epi16(d, Words(kBlueRest)), rounding);
        const __m256i twiceD = _mm256_add_epi16(d, d);
        __m256i b[2], g[2], r[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i y = _mm256_sub_epi16(_mm256_and_si256(halves[h], lowWords), Words(16));
            const __m256i luma = _mm256_mullo_epi16(y, lumaFactor);
            const auto spread = [h](__m256i pairs) {
                return h == 0 ? _mm256_unpacklo_epi16(pairs, pairs) : _mm256_unpackhi_epi16(pairs, pairs);
            };
            const __m256i pixelE = spread(e);
            r[h] = WideChannel(luma, spread(redRest), _mm256_add_epi16(y, pixelE));
            g[h] = WideChannel(luma, spread(greenRest), _mm256_sub_epi16(y, pixelE));
            b[h] = WideChannel(luma, spread(blueRest), _mm256_add_epi16(y, spread(twiceD)));
        }
        // Lanes: pixels 0-7, 16-23 | 8-15, 24-31.
        store(out + StorePixels::kPixelBytes * x, _mm256_packus_epi16(b[0], b[1]), _mm256_packus_epi16(g[0], g[1]),
              _mm256_packus_epi16(r[0], r[1]));
    }
    if (x < width) rest(yuy2 + 2 * x, width - x, out + StorePixels::kPixelBytes * x);
}

void Bgra32Row(const BYTE* yuy2, LONG width, BYTE* out) {
    WidePixelRow<CWideBgra32Store>(yuy2, width, out, Sse2ConversionRows().bgra32);
}
void Bgr24Row(const BYTE* yuy2, LONG width, BYTE* out) {
    WidePixelRow<CWideThreeByteStore<true>>(yuy2, width, out, Sse2ConversionRows().bgr24);
}
void Rgb24Row(const BYTE* yuy2, LONG width, BYTE* out) {
    WidePixelRow<CWideThreeByteStore<false>>(yuy2, width, out, Sse2ConversionRows().rgb24);
}

// Two registers of words packed to bytes in the order they lie.
__m256i PackInOrder(__m256i first, __m256i second) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

void Gray8Row(const BYTE* yuy2, LONG width, BYTE* out) {
    const __m256i low = Words(0x00FF);
    LONG x = 0;
    for (; x + kWideStep <= width; x += kWideStep) {
        const BYTE* in = yuy2 + 2 * x;
        StoreWide(out + x, PackInOrder(_mm256_and_si256(LoadWide(in), low), _mm256_and_si256(LoadWide(in + 32), low)));
    }
    if (x < width) Sse2ConversionRows().gray8(yuy2 + 2 * x, width - x, out + x);
}

void WideAveragedChroma(const BYTE* upper, const BYTE* lower, __m256i& first, __m256i& second) {
    first = _mm256_srli_epi16(_mm256_avg_epu8(LoadWide(upper), LoadWide(lower)), 8);
    second = _mm256_srli_epi16(_mm256_avg_epu8(LoadWide(upper + 32), LoadWide(lower + 32)), 8);
}

void Nv12ChromaRow(const BYTE* upper, const BYTE* lower, LONG width, BYTE* uv) {
    LONG x = 0;
    for (; x + kWideStep <= width; x += kWideStep) {
        __m256i first, second;
        WideAveragedChroma(upper + 2 * x, lower + 2 * x, first, second);
        StoreWide(uv + x, PackInOrder(first, second));
    }
    if (x < width) Sse2ConversionRows().nv12Chroma(upper + 2 * x, lower + 2 * x, width - x, uv + x);
}

void I420ChromaRow(const BYTE* upper, const BYTE* lower, LONG width, BYTE* u, BYTE* v) {
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    // Dwords of U 0-3, 8-11, V 0-3, 8-11 | U 4-7, 12-15, V 4-7, 12-15 into
    // U 0-15 | V 0-15.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    LONG x = 0;
    for (; x + kWideStep <= width; x += kWideStep) {
        __m256i first, second;
        WideAveragedChroma(upper + 2 * x, lower + 2 * x, first, second);
        const __m256i us = _mm256_packs_epi32(_mm256_and_si256(first, low), _mm256_and_si256(second, low));
        const __m256i vs = _mm256_packs_epi32(_mm256_srli_epi32(first, 16), _mm256_srli_epi32(second, 16));
        const __m256i both = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(us, vs), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm256_castsi256_si128(both));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm256_extracti128_si256(both, 1));
    }
    if (x < width)
        Sse2ConversionRows().i420Chroma(upper + 2 * x, lower + 2 * x, width - x, u + x / 2, v + x / 2);
}

}  // namespace

const CConversionRows& Avx2ConversionRows() {
    static const CConversionRows rows = {Bgra32Row, Bgr24Row,      Rgb24Row,
                                         Gray8Row,  Nv12ChromaRow, I420ChromaRow};
    return rows;
}
