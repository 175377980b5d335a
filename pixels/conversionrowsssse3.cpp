// The SSSE3 rows: the matrix on the multiply-add of byte pairs, and the
// three-byte pixels packed by a byte shuffle. The other rows are SSE2's.
#include "ssse3lanes.h"
#include "yuvpixels.h"

namespace {

using Lanes = CSsse3Lanes;

using RgbRows = yuvpixels::CRgbRows<Lanes, ScalarConversionRows>;

}  // namespace

const CConversionRows& Ssse3ConversionRows() {
    const CConversionRows& sse2 = Sse2ConversionRows();
    static const CConversionRows rows = {RgbRows::Bgra32, RgbRows::StreamedBgra32, RgbRows::Bgr24, RgbRows::Rgb24,
                                         sse2.gray8,      sse2.nv12,      sse2.i420,
                                         sse2.nv12Frame,  sse2.i420Frame};
    return rows;
}
