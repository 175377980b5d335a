#include "namedformatfit.h"

#include "framegeometry.h"

namespace {

// 64 bits, so that the most negative height has a magnitude.
LONGLONG PictureRows(const BITMAPINFOHEADER& bitmap) {
    const LONGLONG height = bitmap.biHeight;
    return height < 0 ? -height : height;
}

}  // namespace

bool FitsNamedFormat(const VIDEOINFOHEADER& named, const VIDEOINFOHEADER& connected) {
    const LONG namedRowBytes = ComputeFrameGeometry(named).rowBytes;
    if (namedRowBytes == 0) return true;
    // Equal row bytes alone would let an odd width pass for the even one
    // that pads to the same row.
    return connected.bmiHeader.biWidth == named.bmiHeader.biWidth &&
           ComputeFrameGeometry(connected).rowBytes == namedRowBytes && PictureRows(connected.bmiHeader) <= PictureRows(named.bmiHeader);
}
