#include "yuy2format.h"

#include <uuids.h>

CYuy2Format::CYuy2Format(LONG width, LONG height) : m_format(), m_mediaType() {
    const DWORD frameBytes = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 2;
    m_format.AvgTimePerFrame = 333333;
    m_format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_format.bmiHeader.biWidth = width;
    m_format.bmiHeader.biHeight = height;
    m_format.bmiHeader.biPlanes = 1;
    m_format.bmiHeader.biBitCount = 16;
    m_format.bmiHeader.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    m_format.bmiHeader.biSizeImage = frameBytes;

    m_mediaType.majortype = MEDIATYPE_Video;
    m_mediaType.subtype = MEDIASUBTYPE_YUY2;
    m_mediaType.bFixedSizeSamples = TRUE;
    m_mediaType.bTemporalCompression = FALSE;
    m_mediaType.lSampleSize = frameBytes;
    m_mediaType.formattype = FORMAT_VideoInfo;
    m_mediaType.cbFormat = sizeof m_format;
    m_mediaType.pbFormat = reinterpret_cast<BYTE*>(&m_format);
}
