#include "namedformatfit.h"

#include "framegeometry.h"

bool FitsNamedFormat(const VIDEOINFOHEADER& named, const CConnectedPicture& connected) {
    const LONG namedRowBytes = ComputeFrameGeometry(named).rowBytes;
    if (namedRowBytes == 0) return true;
    const BITMAPINFOHEADER& bitmap = connected.bitmap;
    if (IsConvertedPicture(connected)) {
        return connected.width == named.bmiHeader.biWidth && IsTargetEmpty(named.rcTarget) &&
               connected.rows == PictureRows(named.bmiHeader) &&
               static_cast<LONGLONG>(namedRowBytes) == 2LL * connected.width;
    }
    if (bitmap.biWidth != named.bmiHeader.biWidth) return false;
    // Equal row bytes alone would let an odd width pass for the even one
    // that pads to the same row.
    VIDEOINFOHEADER rows = {};
    rows.bmiHeader = bitmap;
    return ComputeFrameGeometry(rows).rowBytes == namedRowBytes && PictureRows(bitmap) <= PictureRows(named.bmiHeader);
}
