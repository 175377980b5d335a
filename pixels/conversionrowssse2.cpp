// The SSE2 rows, 16 pixels a step.
#include "conversionrowssse2.h"

namespace {

// Four four-byte pixels as 12 bytes, the rest zero.
__m128i Compact(__m128i pixels) {
    const __m128i first = _mm_setr_epi8(-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i second = _mm_slli_si128(first, 3);
    const __m128i third = _mm_slli_si128(first, 6);
    const __m128i fourth = _mm_slli_si128(first, 9);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(pixels, first), _mm_and_si128(_mm_srli_si128(pixels, 1), second)),
                        _mm_or_si128(_mm_and_si128(_mm_srli_si128(pixels, 2), third),
                                     _mm_and_si128(_mm_srli_si128(pixels, 3), fourth)));
}

// How each target lays the B, G and R bytes of 16 pixels.
struct CBgra32Store {
    static constexpr int kPixelBytes = 4;
    void operator()(BYTE* out, __m128i b, __m128i g, __m128i r) const {
        __m128i pixels[4];
        InterleaveSse2(b, g, r, pixels);
        for (int i = 0; i < 4; ++i) Store(out + 16 * i, pixels[i]);
    }
};

void Bgra32Row(const BYTE* yuy2, LONG width, BYTE* out) {
    PixelRowSse2<CBgra32Store>(yuy2, width, out, ScalarConversionRows().bgra32);
}
void Bgr24Row(const BYTE* yuy2, LONG width, BYTE* out) {
    PixelRowSse2<CThreeByteStoreSse2<true, Compact>>(yuy2, width, out, ScalarConversionRows().bgr24);
}
void Rgb24Row(const BYTE* yuy2, LONG width, BYTE* out) {
    PixelRowSse2<CThreeByteStoreSse2<false, Compact>>(yuy2, width, out, ScalarConversionRows().rgb24);
}

void Gray8Row(const BYTE* yuy2, LONG width, BYTE* out) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    LONG x = 0;
    for (; x + kStep <= width; x += kStep) {
        const BYTE* in = yuy2 + 2 * x;
        Store(out + x, _mm_packus_epi16(_mm_and_si128(Load(in), low), _mm_and_si128(Load(in + 16), low)));
    }
    if (x < width) ScalarConversionRows().gray8(yuy2 + 2 * x, width - x, out + x);
}

// The U V words of 8 pairs, averaged over the two rows.
void AveragedChroma(const BYTE* upper, const BYTE* lower, __m128i& first, __m128i& second) {
    first = _mm_srli_epi16(_mm_avg_epu8(Load(upper), Load(lower)), 8);
    second = _mm_srli_epi16(_mm_avg_epu8(Load(upper + 16), Load(lower + 16)), 8);
}

void Nv12ChromaRow(const BYTE* upper, const BYTE* lower, LONG width, BYTE* uv) {
    LONG x = 0;
    for (; x + kStep <= width; x += kStep) {
        __m128i first, second;
        AveragedChroma(upper + 2 * x, lower + 2 * x, first, second);
        Store(uv + x, _mm_packus_epi16(first, second));
    }
    if (x < width) ScalarConversionRows().nv12Chroma(upper + 2 * x, lower + 2 * x, width - x, uv + x);
}

void I420ChromaRow(const BYTE* upper, const BYTE* lower, LONG width, BYTE* u, BYTE* v) {
    const __m128i low = _mm_set1_epi32(0xFFFF);
    LONG x = 0;
    for (; x + kStep <= width; x += kStep) {
        __m128i first, second;
        AveragedChroma(upper + 2 * x, lower + 2 * x, first, second);
        const __m128i us = _mm_packs_epi32(_mm_and_si128(first, low), _mm_and_si128(second, low));
        const __m128i vs = _mm_packs_epi32(_mm_srli_epi32(first, 16), _mm_srli_epi32(second, 16));
        const __m128i both = _mm_packus_epi16(us, vs);  // 8 U bytes, then 8 V bytes
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), both);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_srli_si128(both, 8));
    }
    if (x < width)
        ScalarConversionRows().i420Chroma(upper + 2 * x, lower + 2 * x, width - x, u + x / 2, v + x / 2);
}

}  // namespace

const CConversionRows& Sse2ConversionRows() {
    static const CConversionRows rows = {Bgra32Row, Bgr24Row,      Rgb24Row,
                                         Gray8Row,  Nv12ChromaRow, I420ChromaRow};
    return rows;
}
