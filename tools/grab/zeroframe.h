// Frames that are certainly no picture of the source: nothing but zero bytes,
// which the runtime here hands over for some files (uncompressed I420 AVI at
// widths that are not a multiple of 8). YUY2 of zero bytes is luma and
// chroma 0, a colour no video holds.
#pragma once

#include <windows.h>

#include <string>

#include "tavrinconsumer.h"

// S_OK for a frame with a picture; E_FAIL, with error naming frame number,
// for one whose bytes are zero but for a few stray ones (the runtime's
// buffers here leave a few hundred at the top of such a frame).
HRESULT CheckFrameHasPicture(const TavrinFrame& frame, unsigned long number, std::string& error);
