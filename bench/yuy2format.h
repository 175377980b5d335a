#pragma once
// A fixed-size YUY2 video media type of a given size, as a source offers it
// and as the consumer hands it over with the channel name.

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

class CYuy2Format {
public:
    CYuy2Format(LONG width, LONG height);
    CYuy2Format(const CYuy2Format&) = delete;
    CYuy2Format& operator=(const CYuy2Format&) = delete;

    // Points into this object: valid while it lives.
    const AM_MEDIA_TYPE* MediaType() const { return &m_mediaType; }
    LONG Width() const { return m_format.bmiHeader.biWidth; }
    LONG Height() const { return m_format.bmiHeader.biHeight; }
    LONG FrameBytes() const { return static_cast<LONG>(m_format.bmiHeader.biSizeImage); }

private:
    VIDEOINFOHEADER m_format;
    AM_MEDIA_TYPE m_mediaType;
};
