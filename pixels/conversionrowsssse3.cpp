// The SSSE3 rows: the matrix on the multiply-add of byte pairs, and the
// three-byte pixels packed by a byte shuffle. The other rows are SSE2's.
#include "ssse3lanes.h"
#include "yuvpixels.h"

namespace {

using Lanes = CSsse3Lanes;

void Bgra32Row(const BYTE* yuy2, LONG width, BYTE* out) {
    yuvpixels::ConvertPixelRow<Lanes, yuvpixels::CBgra32Pixels<Lanes>>(yuy2, width, out,
                                                                       ScalarConversionRows().bgra32);
}
void Bgr24Row(const BYTE* yuy2, LONG width, BYTE* out) {
    yuvpixels::ConvertPixelRow<Lanes, yuvpixels::CThreeBytePixels<Lanes, true>>(yuy2, width, out,
                                                                                ScalarConversionRows().bgr24);
}
void Rgb24Row(const BYTE* yuy2, LONG width, BYTE* out) {
    yuvpixels::ConvertPixelRow<Lanes, yuvpixels::CThreeBytePixels<Lanes, false>>(yuy2, width, out,
                                                                                 ScalarConversionRows().rgb24);
}

}  // namespace

const CConversionRows& Ssse3ConversionRows() {
    const CConversionRows& sse2 = Sse2ConversionRows();
    static const CConversionRows rows = {Bgra32Row, Bgr24Row, Rgb24Row, sse2.gray8, sse2.nv12, sse2.i420};
    return rows;
}
