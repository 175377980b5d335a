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

template <bool blueFirst>
struct CShuffledThreeByteStore {
    static constexpr int kPixelBytes = 3;
    void operator()(BYTE* out, __m128i b, __m128i g, __m128i r) const {
        __m128i pixels[4];
        if (blueFirst)
            InterleaveSse2(b, g, r, pixels);
        else
            InterleaveSse2(r, g, b, pixels);
        __m128i c[4];
        for (int i = 0; i < 4; ++i) c[i] = Compact(pixels[i]);
        StoreTwelveByteChunksSse2(out, c);
    }
};

void Bgr24Row(const BYTE* yuy2, LONG width, BYTE* out) {
    PixelRowSse2<CShuffledThreeByteStore<true>>(yuy2, width, out, ScalarConversionRows().bgr24);
}
void Rgb24Row(const BYTE* yuy2, LONG width, BYTE* out) {
    PixelRowSse2<CShuffledThreeByteStore<false>>(yuy2, width, out, ScalarConversionRows().rgb24);
}

}  // namespace

const CConversionRows& Ssse3ConversionRows() {
    const CConversionRows& sse2 = Sse2ConversionRows();
    static const CConversionRows rows = {sse2.bgra32, Bgr24Row,        Rgb24Row,
                                         sse2.gray8,  sse2.nv12Chroma, sse2.i420Chroma};
    return rows;
}
