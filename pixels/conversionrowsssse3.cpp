// The SSSE3 rows: the SSE2 matrix, with the three-byte pixels packed by a
// byte shuffle instead of masks and shifts. The other rows are SSE2's.
#include <tmmintrin.h>

#include "conversionrows.h"
#include "conversionrowssse2.h"

namespace {

// Four four-byte pixels as 12 bytes, the rest zero.
__m128i Compact(__m128i pixels) {
    return _mm_shuffle_epi8(pixels, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
}

void Bgr24Row(const BYTE* yuy2, LONG width, BYTE* out) {
    PixelRowSse2<CThreeByteStoreSse2<true, Compact>>(yuy2, width, out, ScalarConversionRows().bgr24);
}
void Rgb24Row(const BYTE* yuy2, LONG width, BYTE* out) {
    PixelRowSse2<CThreeByteStoreSse2<false, Compact>>(yuy2, width, out, ScalarConversionRows().rgb24);
}

}  // namespace

const CConversionRows& Ssse3ConversionRows() {
    const CConversionRows& sse2 = Sse2ConversionRows();
    static const CConversionRows rows = {sse2.bgra32, Bgr24Row,        Rgb24Row,
                                         sse2.gray8,  sse2.nv12Chroma, sse2.i420Chroma};
    return rows;
}
