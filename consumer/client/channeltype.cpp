#include "channeltype.h"

#include <uuids.h>

#include <cstdlib>

#include "errortext.h"
#include "framegeometry.h"

namespace {

// {XXXXXXXX-0000-0010-8000-00AA00389B71}: the subtype of a FOURCC.
GUID FourccSubtype(DWORD fourcc) {
    // The FOURCC fills the first field: YUY2 gives 0x32595559.
    GUID subtype = {fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    return subtype;
}

}  // namespace

VIDEOINFOHEADER MakeYuy2VideoInfo(LONG width, LONG height) {
    VIDEOINFOHEADER format = {};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 16;
    format.bmiHeader.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    const FrameGeometry layout = ComputeFrameGeometry(format);
    format.bmiHeader.biSizeImage =
        static_cast<DWORD>(layout.rowBytes) * static_cast<DWORD>(std::labs(height));
    return format;
}

HRESULT MakeChannelMediaType(const void* videoInfo, ULONG bytes, CMediaType& type,
                             std::string& error) {
    if (!videoInfo || bytes < sizeof(VIDEOINFOHEADER)) {
        error = FormatText("the sink needs the video format as a VIDEOINFOHEADER of %u bytes, "
                           "not a format block of %lu bytes, too short for a VIDEOINFOHEADER",
                           static_cast<unsigned>(sizeof(VIDEOINFOHEADER)),
                           static_cast<unsigned long>(videoInfo ? bytes : 0));
        return E_INVALIDARG;
    }
    if (!type.SetFormat(static_cast<const BYTE*>(videoInfo), bytes)) {
        error = "out of memory";
        return E_OUTOFMEMORY;
    }
    auto* format = reinterpret_cast<VIDEOINFOHEADER*>(type.Format());
    if (format->bmiHeader.biSizeImage == 0) {
        const FrameGeometry layout = ComputeFrameGeometry(*format);
        format->bmiHeader.biSizeImage = static_cast<DWORD>(layout.rowBytes) *
                                        static_cast<DWORD>(std::labs(format->bmiHeader.biHeight));
    }
    const GUID subtype = FourccSubtype(format->bmiHeader.biCompression);
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&subtype);
    type.SetFormatType(&FORMAT_VideoInfo);
    type.SetTemporalCompression(FALSE);
    type.SetSampleSize(format->bmiHeader.biSizeImage);
    return S_OK;
}
