#pragma once
// Media types that tests offer.

#include <mediatype.h>

// YUY2 video in a VIDEOINFOHEADER: fixed-size samples of width * 2 * height
// bytes, 30 frames a second.
CMediaType MakeYuy2Type(LONG width, LONG height);

// Fixed-size video of any subtype the sink takes (YUY2, UYVY, YVYU, NV12,
// I420, IYUV, YV12, RGB24, RGB32, AYUV, P010, P016) in a block of formatType: FORMAT_VideoInfo
// (or GUID_NULL) holds a VIDEOINFOHEADER, FORMAT_VideoInfo2 a
// VIDEOINFOHEADER2. The sample size is the picture's, as a source lays it
// (4:2:0: 12 bits a pixel, 24 for P010 and P016; RGB rows aligned to 4 bytes).
CMediaType MakeVideoType(const GUID& subtype, LONG width, LONG height, const GUID& formatType);

// The BITMAPINFOHEADER of a block that MakeVideoType made.
BITMAPINFOHEADER& BitmapOf(CMediaType& mt);
