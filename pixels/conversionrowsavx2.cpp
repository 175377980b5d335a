// The AVX2 rows: the SSSE3 rows' arithmetic, 32 pixels a step.
#include "avx2lanes.h"
#include "yuvpixels.h"

namespace {

using Lanes = CAvx2Lanes;
constexpr int kWideStep = 32;  // pixels a step of the rows below

using RgbRows = yuvpixels::CRgbRows<Lanes, Ssse3ConversionRows>;

// Two registers of words packed to bytes in the order they lie.
__m256i PackInOrder(__m256i first, __m256i second) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

// The Y bytes of 32 pixels: two registers of YUY2.
__m256i LumaOf(__m256i first, __m256i second) {
    const __m256i low = Lanes::Words(0x00FF);
    return PackInOrder(_mm256_and_si256(first, low), _mm256_and_si256(second, low));
}

void Gray8Row(const BYTE* yuy2, LONG width, BYTE* out) {
    LONG x = 0;
    for (; x + kWideStep <= width; x += kWideStep) {
        const BYTE* in = yuy2 + 2 * x;
        Lanes::Store(out + x, LumaOf(Lanes::Load(in), Lanes::Load(in + 32)));
    }
    if (x < width) Sse2ConversionRows().gray8(yuy2 + 2 * x, width - x, out + x);
}

// The planar rows of two YUY2 rows store the upper row's luma on a pass of
// their own, then the lower row's luma and both rows' chroma from one load of
// each register: three rows stored side by side cost more than the second
// read of the upper row, which the first pass has just brought into the
// cache. One row (oneRow: upper and lower are the same row, 4:2:2 or 4:2:0's
// odd last row) stores its luma and its chroma in one pass.
// The U V words of 16 pairs, averaged over the two rows (one row's are its
// own), after storing the luma of the lower row (of the one row) where luma
// is wanted.
template <bool oneRow>
void StoreLumaAndAverageChroma(const BYTE* upper, const BYTE* lower, BYTE* luma, __m256i& first, __m256i& second) {
    const __m256i upper0 = Lanes::Load(upper), upper1 = Lanes::Load(upper + 32);
    const __m256i lower0 = oneRow ? upper0 : Lanes::Load(lower);
    const __m256i lower1 = oneRow ? upper1 : Lanes::Load(lower + 32);
    if (luma) Lanes::Store(luma, LumaOf(lower0, lower1));
    first = _mm256_srli_epi16(oneRow ? upper0 : _mm256_avg_epu8(upper0, lower0), 8);
    second = _mm256_srli_epi16(oneRow ? upper1 : _mm256_avg_epu8(upper1, lower1), 8);
}

// Where a luma row wants pixel x, or null.
BYTE* LumaAt(BYTE* row, LONG x) { return row ? row + x : nullptr; }

// The luma row the chroma pass stores: the lower row's, or the one row's
// after storing the upper row's on a pass of its own (two rows).
template <bool oneRow>
BYTE* StoreUpperLuma(const BYTE* upper, LONG width, BYTE* upperY, BYTE* lowerY) {
    if (oneRow) return upperY;
    if (upperY) Gray8Row(upper, width, upperY);
    return lowerY;
}

template <bool oneRow>
void Nv12RowsOf(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* uv) {
    BYTE* const luma = StoreUpperLuma<oneRow>(upper, width, upperY, lowerY);
    LONG x = 0;
    for (; x + kWideStep <= width; x += kWideStep) {
        __m256i first, second;
        StoreLumaAndAverageChroma<oneRow>(upper + 2 * x, lower + 2 * x, LumaAt(luma, x), first, second);
        Lanes::Store(uv + x, PackInOrder(first, second));
    }
    if (x < width)
        Sse2ConversionRows().nv12(upper + 2 * x, lower + 2 * x, width - x, nullptr, LumaAt(luma, x), uv + x);
}

template <bool oneRow>
void I420RowsOf(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* u, BYTE* v) {
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    // Dwords of U 0-3, 8-11, V 0-3, 8-11 | U 4-7, 12-15, V 4-7, 12-15 into
    // U 0-15 | V 0-15.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    BYTE* const luma = StoreUpperLuma<oneRow>(upper, width, upperY, lowerY);
    LONG x = 0;
    for (; x + kWideStep <= width; x += kWideStep) {
        __m256i first, second;
        StoreLumaAndAverageChroma<oneRow>(upper + 2 * x, lower + 2 * x, LumaAt(luma, x), first, second);
        const __m256i us = _mm256_packs_epi32(_mm256_and_si256(first, low), _mm256_and_si256(second, low));
        const __m256i vs = _mm256_packs_epi32(_mm256_srli_epi32(first, 16), _mm256_srli_epi32(second, 16));
        const __m256i both = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(us, vs), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm256_castsi256_si128(both));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm256_extracti128_si256(both, 1));
    }
    if (x < width)
        Sse2ConversionRows().i420(upper + 2 * x, lower + 2 * x, width - x, nullptr, LumaAt(luma, x), u + x / 2,
                                  v + x / 2);
}

void Nv12Rows(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* uv) {
    (upper == lower ? Nv12RowsOf<true> : Nv12RowsOf<false>)(upper, lower, width, upperY, lowerY, uv);
}

void I420Rows(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* u, BYTE* v) {
    (upper == lower ? I420RowsOf<true> : I420RowsOf<false>)(upper, lower, width, upperY, lowerY, u, v);
}

}  // namespace

const CConversionRows& Avx2ConversionRows() {
    static const CConversionRows rows = {RgbRows::Bgra32, RgbRows::StreamedBgra32, RgbRows::Bgr24, RgbRows::Rgb24,
                                         Gray8Row,        Nv12Rows,               I420Rows,
                                         ConvertPlanarFrame<Nv12Rows>, ConvertPlanarFrame<I420Rows>};
    return rows;
}
