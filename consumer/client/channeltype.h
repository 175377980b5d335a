// The media type a consumer connects the sink with, made from the video
// format it names the channel with, so that name and connection agree.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

#include <string>

#include "mediatype.h"

// A YUY2 VIDEOINFOHEADER of width x height pixels, bottom-up as the sink takes
// it; biSizeImage holds the rows the sink's rule gives.
VIDEOINFOHEADER MakeYuy2VideoInfo(LONG width, LONG height);

// Video, the subtype of the format's FOURCC, FORMAT_VideoInfo with a copy of
// the bytes at videoInfo, fixed-size samples of biSizeImage bytes (computed
// by the sink's rule when the format leaves it 0): every uncompressed sample
// holds one picture. Fails with error when the bytes hold no VIDEOINFOHEADER.
HRESULT MakeChannelMediaType(const void* videoInfo, ULONG bytes, CMediaType& type,
                             std::string& error);
