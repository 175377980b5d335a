// The AVX2 rows out of YUY2: the SSSE3 rows' arithmetic, 32 pixels a step.
#include "avx2lanes.h"
#include "yuvpixels.h"

namespace {

using Lanes = CAvx2Lanes;
using RgbRows = yuvpixels::CRgbRows<Lanes, Ssse3FromYuy2Rows>;
using PlanarRows = yuvpixels::CPlanarRows<Lanes, Ssse3FromYuy2Rows>;

// Supplies the step that splits chroma into two planes; PlanarRows walks the rows and calls it
// with two vectors of eight dwords, each dword a U in its low word and a V in its high word.
template <bool oneRow>
void I420RowsOf(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* u, BYTE* v) {
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    // Dwords of U 0-3, 8-11, V 0-3, 8-11 | U 4-7, 12-15, V 4-7, 12-15 into
    // U 0-15 | V 0-15.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    PlanarRows::I420RowsOf<oneRow>(upper, lower, width, upperY, lowerY, u, v,
                                   [&](__m256i first, __m256i second, BYTE* uAt, BYTE* vAt) {
                                       // The pack saturates as signed words, which leaves chroma
                                       // alone because byte values stay far below 32768.
                                       const __m256i us = _mm256_packs_epi32(_mm256_and_si256(first, low),
                                                                             _mm256_and_si256(second, low));
                                       const __m256i vs = _mm256_packs_epi32(_mm256_srli_epi32(first, 16),
                                                                             _mm256_srli_epi32(second, 16));
                                       // AVX2 packs work within each 128-bit half, so the dwords
                                       // come out interleaved. Indices 0, 4, 1, 5 gather U 0-3,
                                       // 4-7, 8-11, 12-15 into the low half, and 2, 6, 3, 7 do the
                                       // same for V.
                                       const __m256i both =
                                           _mm256_permutevar8x32_epi32(_mm256_packus_epi16(us, vs), order);
                                       _mm_storeu_si128(reinterpret_cast<__m128i*>(uAt), _mm256_castsi256_si128(both));
                                       _mm_storeu_si128(reinterpret_cast<__m128i*>(vAt),
                                                        _mm256_extracti128_si256(both, 1));
                                   });
}

// ConvertPlanarFrame passes the same pointer twice for 4:2:2 rows and for an odd last 4:2:0 row.
// The average of a byte with itself, (a + a + 1) / 2, is a, so one row is enough for the chroma.
void I420Rows(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* u, BYTE* v) {
    (upper == lower ? I420RowsOf<true> : I420RowsOf<false>)(upper, lower, width, upperY, lowerY, u, v);
}

}  // namespace

const CFromYuy2Rows& Avx2FromYuy2Rows() {
    // The entries follow the field order of CFromYuy2Rows; swapping two of the same type would
    // still compile.
    static const CFromYuy2Rows rows = {RgbRows::Bgra32,   RgbRows::Bgr24,       RgbRows::Rgb24,
                                       PlanarRows::Gray8, PlanarRows::Nv12Rows, I420Rows,
                                       ConvertPlanarFrame<PlanarRows::Nv12Rows>, ConvertPlanarFrame<I420Rows>};
    return rows;
}

const CFromYuy2Rows& Avx2StreamingFromYuy2Rows() {
    // Copies the cached table and replaces only bgra32, so the other targets run the same
    // functions with either store kind.
    static const CFromYuy2Rows rows = WithBgra32(Avx2FromYuy2Rows(), RgbRows::StreamedBgra32);
    return rows;
}
