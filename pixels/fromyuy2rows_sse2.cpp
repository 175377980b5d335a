// The SSE2 rows out of YUY2, 16 pixels a step.
#include "sse2lanes.h"
#include "yuvpixels.h"

namespace {

using Lanes = CSse2Lanes;
using RgbRows = yuvpixels::CRgbRows<Lanes, ScalarFromYuy2Rows>;
using PlanarRows = yuvpixels::CPlanarRows<Lanes, ScalarFromYuy2Rows>;

// The callback handles eight chroma pairs, the yield of 16 pixels, arriving as two vectors of four
// dwords with U in the low word and V in the high word.
template <bool oneRow>
void I420RowsOf(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* u, BYTE* v) {
    const __m128i low = _mm_set1_epi32(0xFFFF);
    PlanarRows::I420RowsOf<oneRow>(upper, lower, width, upperY, lowerY, u, v,
                                   [&](__m128i first, __m128i second, BYTE* uAt, BYTE* vAt) {
                                       // SSE2 packs dwords only with signed saturation. Masking
                                       // off V first leaves values up to 255, which pass
                                       // unchanged; with V still in the high word they would
                                       // saturate.
                                       const __m128i us =
                                           _mm_packs_epi32(_mm_and_si128(first, low), _mm_and_si128(second, low));
                                       const __m128i vs =
                                           _mm_packs_epi32(_mm_srli_epi32(first, 16), _mm_srli_epi32(second, 16));
                                       const __m128i both = _mm_packus_epi16(us, vs);  // 8 U bytes, then 8 V bytes
                                       // Each store writes exactly 8 bytes, so neither plane is
                                       // written past this step's samples.
                                       _mm_storel_epi64(reinterpret_cast<__m128i*>(uAt), both);
                                       _mm_storel_epi64(reinterpret_cast<__m128i*>(vAt), _mm_srli_si128(both, 8));
                                   });
}

// The choice is made once per call, outside the pixel loop. Equal pointers mean that the chroma
// comes from a single row, as for 4:2:2.
void I420Rows(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* u, BYTE* v) {
    (upper == lower ? I420RowsOf<true> : I420RowsOf<false>)(upper, lower, width, upperY, lowerY, u, v);
}

}  // namespace

const CFromYuy2Rows& Sse2FromYuy2Rows() {
    // The frame entries take the same row functions as template arguments, so a change to I420Rows
    // reaches both the single-row and the whole-frame entry.
    static const CFromYuy2Rows rows = {RgbRows::Bgra32,
                                       RgbRows::Bgr24,
                                       RgbRows::Rgb24,
                                       PlanarRows::Gray8,
                                       PlanarRows::Nv12Rows,
                                       I420Rows,
                                       ConvertPlanarFrame<PlanarRows::Nv12Rows>,
                                       ConvertPlanarFrame<I420Rows>};
    return rows;
}

const CFromYuy2Rows& Sse2StreamingFromYuy2Rows() {
    // WithBgra32 takes the table by value, so the cached-store table stays as it was.
    static const CFromYuy2Rows rows = WithBgra32(Sse2FromYuy2Rows(), RgbRows::StreamedBgra32);
    return rows;
}
