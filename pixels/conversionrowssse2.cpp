// The SSE2 rows, 16 pixels a step.
#include "sse2lanes.h"
#include "yuvpixels.h"

namespace {

using Lanes = CSse2Lanes;
constexpr int kStep = 16;  // pixels a step of the rows below

using RgbRows = yuvpixels::CRgbRows<Lanes, ScalarConversionRows>;

void Gray8Row(const BYTE* yuy2, LONG width, BYTE* out) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    LONG x = 0;
    for (; x + kStep <= width; x += kStep) {
        const BYTE* in = yuy2 + 2 * x;
        Lanes::Store(out + x,
                     _mm_packus_epi16(_mm_and_si128(Lanes::Load(in), low), _mm_and_si128(Lanes::Load(in + 16), low)));
    }
    if (x < width) ScalarConversionRows().gray8(yuy2 + 2 * x, width - x, out + x);
}

// The U V words of 8 pairs, averaged over the two rows.
void AveragedChroma(const BYTE* upper, const BYTE* lower, __m128i& first, __m128i& second) {
    first = _mm_srli_epi16(_mm_avg_epu8(Lanes::Load(upper), Lanes::Load(lower)), 8);
    second = _mm_srli_epi16(_mm_avg_epu8(Lanes::Load(upper + 16), Lanes::Load(lower + 16)), 8);
}

void Nv12ChromaRow(const BYTE* upper, const BYTE* lower, LONG width, BYTE* uv) {
    LONG x = 0;
    for (; x + kStep <= width; x += kStep) {
        __m128i first, second;
        AveragedChroma(upper + 2 * x, lower + 2 * x, first, second);
        Lanes::Store(uv + x, _mm_packus_epi16(first, second));
    }
    if (x < width) ScalarConversionRows().nv12(upper + 2 * x, lower + 2 * x, width - x, nullptr, nullptr, uv + x);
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
        ScalarConversionRows().i420(upper + 2 * x, lower + 2 * x, width - x, nullptr, nullptr, u + x / 2, v + x / 2);
}

}  // namespace

const CConversionRows& Sse2ConversionRows() {
    static const CConversionRows rows = {RgbRows::Bgra32,
                                         RgbRows::StreamedBgra32,
                                         RgbRows::Bgr24,
                                         RgbRows::Rgb24,
                                         Gray8Row,
                                         Nv12RowsOf<Gray8Row, Nv12ChromaRow>,
                                         I420RowsOf<Gray8Row, I420ChromaRow>};
    return rows;
}
