// The SSSE3 rows out of YUY2: the matrix on the multiply-add of byte pairs,
// and the three-byte pixels packed by a byte shuffle. The other rows are
// SSE2's.
#include "ssse3lanes.h"
#include "yuvpixels.h"

namespace {

using Lanes = CSsse3Lanes;

using RgbRows = yuvpixels::CRgbRows<Lanes, ScalarFromYuy2Rows>;

}  // namespace

const CFromYuy2Rows& Ssse3FromYuy2Rows() {
    const CFromYuy2Rows& sse2 = Sse2FromYuy2Rows();
    static const CFromYuy2Rows rows = {RgbRows::Bgra32, RgbRows::Bgr24, RgbRows::Rgb24,  sse2.gray8,
                                       sse2.nv12,       sse2.i420,      sse2.nv12Frame, sse2.i420Frame};
    return rows;
}

const CFromYuy2Rows& Ssse3StreamingFromYuy2Rows() {
    static const CFromYuy2Rows rows = WithBgra32(Ssse3FromYuy2Rows(), RgbRows::StreamedBgra32);
    return rows;
}
