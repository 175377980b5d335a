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

// The Y bytes of 16 pixels: two registers of YUY2.
__m128i LumaOf(__m128i first, __m128i second) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    return _mm_packus_epi16(_mm_and_si128(first, low), _mm_and_si128(second, low));
}

// Where a luma row wants pixel x, or null.
BYTE* LumaAt(BYTE* row, LONG x) { return row ? row + x : nullptr; }

// Both rows' luma and their averaged chroma from one load of each register:
// a second pass over the rows for the chroma cost more than the luma's own.
// oneRow: upper and lower are the same row (4:2:2), its own average.
template <bool oneRow>
void I420RowsOf(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* u, BYTE* v) {
    const __m128i low = _mm_set1_epi32(0xFFFF);
    LONG x = 0;
    for (; x + kStep <= width; x += kStep) {
        const __m128i upper0 = Lanes::Load(upper + 2 * x), upper1 = Lanes::Load(upper + 2 * x + 16);
        const __m128i lower0 = oneRow ? upper0 : Lanes::Load(lower + 2 * x);
        const __m128i lower1 = oneRow ? upper1 : Lanes::Load(lower + 2 * x + 16);
        if (upperY) Lanes::Store(upperY + x, LumaOf(upper0, upper1));
        if (lowerY) Lanes::Store(lowerY + x, LumaOf(lower0, lower1));
        const __m128i first = _mm_srli_epi16(oneRow ? upper0 : _mm_avg_epu8(upper0, lower0), 8);
        const __m128i second = _mm_srli_epi16(oneRow ? upper1 : _mm_avg_epu8(upper1, lower1), 8);
        const __m128i us = _mm_packs_epi32(_mm_and_si128(first, low), _mm_and_si128(second, low));
        const __m128i vs = _mm_packs_epi32(_mm_srli_epi32(first, 16), _mm_srli_epi32(second, 16));
        const __m128i both = _mm_packus_epi16(us, vs);  // 8 U bytes, then 8 V bytes
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), both);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_srli_si128(both, 8));
    }
    if (x < width)
        ScalarConversionRows().i420(upper + 2 * x, lower + 2 * x, width - x, LumaAt(upperY, x), LumaAt(lowerY, x),
                                    u + x / 2, v + x / 2);
}

void I420Rows(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* u, BYTE* v) {
    (upper == lower ? I420RowsOf<true> : I420RowsOf<false>)(upper, lower, width, upperY, lowerY, u, v);
}

}  // namespace

const CConversionRows& Sse2ConversionRows() {
    static const CConversionRows rows = {RgbRows::Bgra32,
                                         RgbRows::StreamedBgra32,
                                         RgbRows::Bgr24,
                                         RgbRows::Rgb24,
                                         Gray8Row,
                                         Nv12RowsOf<Gray8Row, Nv12ChromaRow>,
                                         I420Rows,
                                         ConvertPlanarFrame<Nv12RowsOf<Gray8Row, Nv12ChromaRow>>,
                                         ConvertPlanarFrame<I420Rows>};
    return rows;
}
