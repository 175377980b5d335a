#pragma once
// Media types that tests offer.

#include <mediatype.h>

// YUY2 video in a VIDEOINFOHEADER: fixed-size samples of width * 2 * height
// bytes, 30 frames a second.
CMediaType MakeYuy2Type(LONG width, LONG height);
