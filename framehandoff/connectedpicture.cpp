/*
 * Reads a media type into a picture description and decides whether its frames can be laid into
 * the region. ReadConnectedPicture finds the pixel format by subtype, takes the bitmap header and
 * visible rectangle from the format block, and settles the row alignment by the image size. The
 * other functions work on that description, and HasLayablePicture sets stricter limits once
 * IsConvertedPicture finds anything but plain YUY2. No state is kept between calls.
 */
#include "connectedpicture.h"

#include <dvdmedia.h>
#include <uuids.h>

#include <cstddef>
#include <cstring>

#include "framegeometry.h"
#include "frameregion.h"
#include "pictureplanes.h"

namespace {

struct CSubtypeFormat {
    const GUID* subtype;
    CPictureFormat format;
};

// A subtype without an entry is refused. IYUV and I420 name the same plane order and share a
// format.
const CSubtypeFormat kSubtypeFormats[] = {
    {&MEDIASUBTYPE_YUY2, CPictureFormat::Yuy2},  {&MEDIASUBTYPE_UYVY, CPictureFormat::Uyvy},
    {&MEDIASUBTYPE_YVYU, CPictureFormat::Yvyu},  {&MEDIASUBTYPE_NV12, CPictureFormat::Nv12},
    {&kMediaSubtypeI420, CPictureFormat::I420},  {&MEDIASUBTYPE_IYUV, CPictureFormat::I420},
    {&MEDIASUBTYPE_YV12, CPictureFormat::Yv12},  {&MEDIASUBTYPE_RGB24, CPictureFormat::Rgb24},
    {&MEDIASUBTYPE_RGB32, CPictureFormat::Rgb32}, {&MEDIASUBTYPE_AYUV, CPictureFormat::Ayuv},
    {&kMediaSubtypeP010, CPictureFormat::P010},  {&kMediaSubtypeP016, CPictureFormat::P016},
};

bool IsRgb(CPictureFormat format) { return format == CPictureFormat::Rgb24 || format == CPictureFormat::Rgb32; }

// These formats halve the chroma rows as well as the columns, hence the extra height rules in
// HasLayablePicture.
bool Is420(CPictureFormat format) {
    return format == CPictureFormat::Nv12 || format == CPictureFormat::I420 || format == CPictureFormat::Yv12 ||
           format == CPictureFormat::P010 || format == CPictureFormat::P016;
}

// The largest side whose layouts LayOutPlanes gives exactly; any layout of a
// larger one is above kMaxRegionSize.
constexpr LONGLONG kMaxSide = kMaxRegionSize;

// The row alignment the image size names (see ReadConnectedPicture); false
// for a size that no layout of the buffer has.
bool DecideRowAlignment(CPictureFormat format, const BITMAPINFOHEADER& bitmap, CRowAlignment* alignment) {
    const CRowAlignment conventional = ConventionalRowAlignment(format);
    *alignment = conventional;
    // A size of 0 tells nothing about the rows, so the conventional alignment stands.
    if (bitmap.biSizeImage == 0) return true;
    if (bitmap.biWidth <= 0 || bitmap.biWidth > kMaxSide || PictureRows(bitmap) > kMaxSide) return false;
    const CRowAlignment other =
        conventional == CRowAlignment::Packed ? CRowAlignment::Dword : CRowAlignment::Packed;
    // Where both layouts are one (rows already whole multiples of 4 bytes),
    // the conventional one is named.
    const CRowAlignment candidates[] = {conventional, other};
    for (const CRowAlignment candidate : candidates) {
        // 22 RGB24 pixels take 66 bytes packed and 68 rounded up to 4: with 20 rows, 1320 names
        // packed rows, 1360 Dword rows, and 1400 neither.
        if (LayOutPlanes(format, bitmap.biWidth, bitmap.biHeight, candidate).size == bitmap.biSizeImage) {
            *alignment = candidate;
            return true;
        }
    }
    return false;
}

// AMINTERLACE_* flags of VIDEOINFOHEADER2's dwInterlaceFlags.
constexpr DWORD kIsInterlaced = 0x1;
constexpr DWORD kOneFieldPerSample = 0x2;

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
    // The later reads from the block, dwInterlaceFlags included, lie within this header, so they
    // need no test of their own.
    if (mt.cbFormat < headerSize) return E_INVALIDARG;
    BITMAPINFOHEADER bitmap;
    memcpy(&bitmap, mt.pbFormat + bitmapOffset, sizeof bitmap);
    // Both headers begin with rcSource.
    RECT source;
    memcpy(&source, mt.pbFormat, sizeof source);
    LONG width = bitmap.biWidth;
    LONGLONG rows = PictureRows(bitmap);
    if (!IsTargetEmpty(source)) {
        // The rectangle may trim only the right and bottom: a 1920 x 1088 bitmap with source 0, 0,
        // 1920, 1080 gives 1080 rows.
        if (source.left != 0 || source.top != 0 || source.right > width || source.bottom > rows) return E_INVALIDARG;
        width = source.right;
        rows = source.bottom;
    }
    CRowAlignment alignment = CRowAlignment::Packed;
    // The image size describes the whole buffer, so the bitmap's sides count here, not the trimmed
    // ones.
    if (!DecideRowAlignment(known->format, bitmap, &alignment)) return E_INVALIDARG;
    DWORD interlace = 0;
    if (mt.formattype == FORMAT_VideoInfo2) {
        memcpy(&interlace, mt.pbFormat + offsetof(VIDEOINFOHEADER2, dwInterlaceFlags), sizeof interlace);
    }
    // Written only after the last refusal, so a failed call leaves the caller's picture as it was.
    picture->format = known->format;
    picture->bitmap = bitmap;
    picture->width = width;
    // The cap makes the count fit a LONG. A capped count differs from PictureRows, so the picture
    // counts as converted and HasLayablePicture still refuses it.
    picture->rows = rows > kMaxRegionSize ? static_cast<LONG>(kMaxRegionSize) : static_cast<LONG>(rows);
    // Flags of 1 pass, 3 does not: a sample holding one field has no chroma rows of two fields to
    // separate.
    picture->interlaced = Is420(known->format) && (interlace & (kIsInterlaced | kOneFieldPerSample)) == kIsInterlaced;
    picture->alignment = alignment;
    return S_OK;
}

CPlaneLayout LayOutPicture(const CConnectedPicture& picture) {
    CPlaneLayout layout =
        LayOutPlanes(picture.format, picture.bitmap.biWidth, picture.bitmap.biHeight, picture.alignment);
    layout.fieldChroma = picture.interlaced;
    return layout;
}

// YUY2 trimmed from 1088 to 1080 rows also counts as converted.
bool IsConvertedPicture(const CConnectedPicture& picture) {
    // The named format's rows are YUY2's conventional ones.
    return picture.format != CPictureFormat::Yuy2 || picture.width != picture.bitmap.biWidth ||
           picture.rows != PictureRows(picture.bitmap) ||
           picture.alignment != ConventionalRowAlignment(picture.format);
}

// The result may be 0, which HasLayablePicture takes as undeclared.
ULONG DeclaredSampleSize(const AM_MEDIA_TYPE& mt, const CConnectedPicture& picture) {
    return mt.bFixedSizeSamples ? mt.lSampleSize : picture.bitmap.biSizeImage;
}

LONGLONG PictureRows(const BITMAPINFOHEADER& bitmap) {
    // Widened before the negation, because -2147483648 has no positive counterpart in a LONG.
    const LONGLONG height = bitmap.biHeight;
    return height < 0 ? -height : height;
}

bool HasLayablePicture(const CConnectedPicture& picture, ULONG sampleSize) {
    const LONG width = picture.bitmap.biWidth;
    const LONG height = picture.bitmap.biHeight;
    const CPictureFormat format = picture.format;
    if (picture.width < kMinimumPictureSide || picture.rows < kMinimumPictureSide) return false;
    // Only RGB takes a top-down height.
    if (!IsRgb(format) && height < 0) return false;
    if (!IsConvertedPicture(picture)) return true;
    // YUY2 shares one chroma pair between two pixels, so RGB too needs even widths.
    if (width % 2 != 0 || picture.width % 2 != 0) return false;
    if (Is420(format) && (height % 2 != 0 || picture.rows % 2 != 0)) return false;
    // Each field needs an even number of rows for its own chroma: 1080 passes, 1082 does not.
    if (picture.interlaced && picture.rows % 4 != 0) return false;
    // Sides this large never fit a region; refused before their product is taken.
    if (width > static_cast<LONG>(kMaxRegionSize) || PictureRows(picture.bitmap) > kMaxRegionSize) return false;
    const LONGLONG size = LayOutPicture(picture).size;
    // A 640 x 480 NV12 frame takes 460800 bytes, so a declared 460799 is refused and a larger size
    // is accepted.
    return size <= kMaxRegionSize && (sampleSize == 0 || sampleSize >= size);
}
