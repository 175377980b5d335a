#include "connectedpicture.h"

#include <dvdmedia.h>
#include <uuids.h>

#include <cstddef>
#include <cstring>

#include "frameregion.h"
#include "pictureplanes.h"

namespace {

constexpr LONG kMinimumSide = 20;

struct CSubtypeFormat {
    const GUID* subtype;
    CPictureFormat format;
};

const CSubtypeFormat kSubtypeFormats[] = {
    {&MEDIASUBTYPE_YUY2, CPictureFormat::Yuy2},  {&MEDIASUBTYPE_UYVY, CPictureFormat::Uyvy},
    {&MEDIASUBTYPE_YVYU, CPictureFormat::Yvyu},  {&MEDIASUBTYPE_NV12, CPictureFormat::Nv12},
    {&kMediaSubtypeI420, CPictureFormat::I420},  {&MEDIASUBTYPE_IYUV, CPictureFormat::I420},
    {&MEDIASUBTYPE_YV12, CPictureFormat::Yv12},  {&MEDIASUBTYPE_RGB24, CPictureFormat::Rgb24},
    {&MEDIASUBTYPE_RGB32, CPictureFormat::Rgb32},
};

bool IsRgb(CPictureFormat format) { return format == CPictureFormat::Rgb24 || format == CPictureFormat::Rgb32; }

bool Is420(CPictureFormat format) {
    return format == CPictureFormat::Nv12 || format == CPictureFormat::I420 || format == CPictureFormat::Yv12;
}

}  // namespace

HRESULT ReadConnectedPicture(const AM_MEDIA_TYPE& mt, CConnectedPicture* picture) {
    const CSubtypeFormat* known = nullptr;
    for (const CSubtypeFormat& entry : kSubtypeFormats) {
        if (*entry.subtype == mt.subtype) known = &entry;
    }
    if (!known || !mt.pbFormat) return E_INVALIDARG;
    size_t headerSize = 0;
    size_t bitmapOffset = 0;
    if (mt.formattype == FORMAT_VideoInfo || mt.formattype == GUID_NULL) {
        headerSize = sizeof(VIDEOINFOHEADER);
        bitmapOffset = offsetof(VIDEOINFOHEADER, bmiHeader);
    } else if (mt.formattype == FORMAT_VideoInfo2) {
        headerSize = sizeof(VIDEOINFOHEADER2);
        bitmapOffset = offsetof(VIDEOINFOHEADER2, bmiHeader);
    } else {
        return E_INVALIDARG;
    }
    if (mt.cbFormat < headerSize) return E_INVALIDARG;
    picture->format = known->format;
    memcpy(&picture->bitmap, mt.pbFormat + bitmapOffset, sizeof picture->bitmap);
    return S_OK;
}

ULONG DeclaredSampleSize(const AM_MEDIA_TYPE& mt, const CConnectedPicture& picture) {
    return mt.bFixedSizeSamples ? mt.lSampleSize : picture.bitmap.biSizeImage;
}

LONGLONG PictureRows(const BITMAPINFOHEADER& bitmap) {
    const LONGLONG height = bitmap.biHeight;
    return height < 0 ? -height : height;
}

bool HasLayablePicture(const CConnectedPicture& picture, ULONG sampleSize) {
    const LONG width = picture.bitmap.biWidth;
    const LONG height = picture.bitmap.biHeight;
    const CPictureFormat format = picture.format;
    if (width < kMinimumSide) return false;
    // Signed comparison: only RGB takes a top-down height.
    if (IsRgb(format) ? PictureRows(picture.bitmap) < kMinimumSide : height < kMinimumSide) return false;
    if (format == CPictureFormat::Yuy2) return true;
    if (width % 2 != 0) return false;
    if (Is420(format) && height % 2 != 0) return false;
    // Sides this large never fit a region; refused before their product is taken.
    if (width > static_cast<LONG>(kMaxRegionSize) || PictureRows(picture.bitmap) > kMaxRegionSize) return false;
    const LONGLONG size = PictureSize(format, width, height);
    return size <= kMaxRegionSize && (sampleSize == 0 || sampleSize >= size);
}
