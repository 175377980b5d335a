/*
 * Fills a YUY2 format block, then a media type that points to it inside the same object.
 */
#include "yuy2format.h"

#include <uuids.h>

#include "channeltype.h"

CYuy2Format::CYuy2Format(LONG width, LONG height)
    : m_format(MakeYuy2VideoInfo(width, height)), m_mediaType() {
    const DWORD frameBytes = m_format.bmiHeader.biSizeImage;
    // In units of 100 ns, so about 30 frames a second.
    m_format.AvgTimePerFrame = 333333;

    m_mediaType.majortype = MEDIATYPE_Video;
    m_mediaType.subtype = MEDIASUBTYPE_YUY2;
    m_mediaType.bFixedSizeSamples = TRUE;
    m_mediaType.bTemporalCompression = FALSE;
    m_mediaType.lSampleSize = frameBytes;
    m_mediaType.formattype = FORMAT_VideoInfo;
    m_mediaType.cbFormat = sizeof m_format;
    // Not task memory: the type must not be released with FreeMediaType.
    m_mediaType.pbFormat = reinterpret_cast<BYTE*>(&m_format);
}
