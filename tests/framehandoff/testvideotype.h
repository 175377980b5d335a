#pragma once
// A bare video type for the frame hand-off, which reads only its format block.

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

// A video media type whose format block is a VIDEOINFOHEADER held inside it.
struct CTestVideoType {
    CTestVideoType(WORD bitCount, LONG width, LONG height);
    const AM_MEDIA_TYPE* Type();

    VIDEOINFOHEADER format = {};
    AM_MEDIA_TYPE type = {};
};
