#include "videotype.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>

#include "connectedpicture.h"

namespace {

struct CSubtypeBits {
    const GUID* subtype;
    WORD bitCount;
    DWORD compression;
};

const CSubtypeBits kSubtypeBits[] = {
    {&MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2')}, {&MEDIASUBTYPE_UYVY, 16, MAKEFOURCC('U', 'Y', 'V', 'Y')},
    {&MEDIASUBTYPE_YVYU, 16, MAKEFOURCC('Y', 'V', 'Y', 'U')}, {&MEDIASUBTYPE_NV12, 12, MAKEFOURCC('N', 'V', '1', '2')},
    {&kMediaSubtypeI420, 12, MAKEFOURCC('I', '4', '2', '0')}, {&MEDIASUBTYPE_IYUV, 12, MAKEFOURCC('I', 'Y', 'U', 'V')},
    {&MEDIASUBTYPE_YV12, 12, MAKEFOURCC('Y', 'V', '1', '2')}, {&MEDIASUBTYPE_RGB24, 24, BI_RGB},
    {&MEDIASUBTYPE_RGB32, 32, BI_RGB},                        {&MEDIASUBTYPE_AYUV, 32, MAKEFOURCC('A', 'Y', 'U', 'V')},
    {&kMediaSubtypeP010, 24, MAKEFOURCC('P', '0', '1', '0')}, {&kMediaSubtypeP016, 24, MAKEFOURCC('P', '0', '1', '6')},
};

}  // namespace

CMediaType MakeYuy2Type(LONG width, LONG height) {
    return MakeVideoType(MEDIASUBTYPE_YUY2, width, height, FORMAT_VideoInfo);
}

CMediaType MakeVideoType(const GUID& subtype, LONG width, LONG height, const GUID& formatType) {
    // A subtype outside the table keeps 16 bits and compression 0, which equals BI_RGB, so its
    // rows are padded too.
    CSubtypeBits bits = {&subtype, 16, 0};
    for (const CSubtypeBits& entry : kSubtypeBits) {
        if (*entry.subtype == subtype) bits = entry;
    }
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&formatType);
    mt.SetTemporalCompression(FALSE);
    const ULONG rows = static_cast<ULONG>(height < 0 ? -height : height);
    const ULONG rowBits = static_cast<ULONG>(width) * bits.bitCount;
    // RGB24 at width 5 has 15 bytes a row, padded to 16; NV12 at 96 x 64 has 144 * 64 = 9216
    // bytes.
    const ULONG rowBytes = bits.compression == BI_RGB ? (rowBits / 8 + 3) & ~3u : rowBits / 8;
    const ULONG imageBytes = rowBytes * rows;
    mt.SetSampleSize(imageBytes);

    const bool videoInfo2 = formatType == FORMAT_VideoInfo2;
    const ULONG blockSize = videoInfo2 ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER);
    BYTE* block = mt.AllocFormatBuffer(blockSize);
    // Without a block BitmapOf has nothing to refer to, so the type returns unfilled.
    if (!block) return mt;
    ZeroMemory(block, blockSize);
    if (videoInfo2) {
        reinterpret_cast<VIDEOINFOHEADER2*>(block)->AvgTimePerFrame = 333333;
    } else {
        reinterpret_cast<VIDEOINFOHEADER*>(block)->AvgTimePerFrame = 333333;
    }
    BITMAPINFOHEADER& bitmap = BitmapOf(mt);
    bitmap.biSize = sizeof(BITMAPINFOHEADER);
    bitmap.biWidth = width;
    bitmap.biHeight = height;
    bitmap.biPlanes = 1;
    bitmap.biBitCount = bits.bitCount;
    bitmap.biCompression = bits.compression;
    bitmap.biSizeImage = imageBytes;
    return mt;
}

// The reference points into mt's own block and ends when that is reallocated or freed.
BITMAPINFOHEADER& BitmapOf(CMediaType& mt) {
    if (mt.formattype == FORMAT_VideoInfo2) return reinterpret_cast<VIDEOINFOHEADER2*>(mt.Format())->bmiHeader;
    return reinterpret_cast<VIDEOINFOHEADER*>(mt.Format())->bmiHeader;
}
