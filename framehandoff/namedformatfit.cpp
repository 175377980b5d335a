#include "namedformatfit.h"

#include "framegeometry.h"

bool FitsNamedFormat(const VIDEOINFOHEADER& named, const CConnectedPicture& connected) {
    const LONG namedRowBytes = ComputeFrameGeometry(named).rowBytes;
    if (namedRowBytes == 0) return true;
    const BITMAPINFOHEADER& bitmap = connected.bitmap;
    if (bitmap.biWidth != named.bmiHeader.biWidth) return false;
    if (connected.format != CPictureFormat::Yuy2) {
        return IsTargetEmpty(named.rcTarget) && PictureRows(bitmap) == PictureRows(named.bmiHeader) &&
               static_cast<LONGLONG>(namedRowBytes) == 2LL * bitmap.biWidth;
    }
    // Equal row bytes alone would let an odd width pass for the even one
    // that pads to the same row.
    VIDEOINFOHEADER rows = {};
    rows.bmiHeader = bitmap;
    return ComputeFrameGeometry(rows).rowBytes == namedRowBytes && PictureRows(bitmap) <= PictureRows(named.bmiHeader);
}
