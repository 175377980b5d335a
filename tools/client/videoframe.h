// A frame as the consumer finds it in the shared frame region.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

#include "frameregion.h"

// The shape the consumer expects of every frame, derived from the format it
// hands to the sink with the channel name: the same rule the sink applies.
struct CFrameLayout {
    LONG width = 0;     // pixels per row reported in the header
    LONG height = 0;    // rows laid behind the header
    LONG rowBytes = 0;  // bytes from one row to the next, alignment included
};

// The sink's own rule (ComputeFrameGeometry): width and height from rcTarget,
// or from the bitmap header when rcTarget is empty; rows aligned to 4 bytes
// for whole-byte pixel formats.
CFrameLayout FrameLayoutOf(const VIDEOINFOHEADER& format);

// A frame where it lies in the shared region: the sink leaves it untouched
// until the next request.
struct CVideoFrame {
    FrameHeader header = {};
    LONG rowBytes = 0;
    // header.height rows of rowBytes bytes, first row first; null until a
    // frame is read.
    const BYTE* pixels = nullptr;

    size_t Bytes() const {
        return static_cast<size_t>(header.height) * static_cast<size_t>(rowBytes);
    }
};
