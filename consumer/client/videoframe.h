// A frame as the consumer finds it in the shared frame region.
#pragma once

#include <windows.h>

#include "frameregion.h"

// A frame where it lies in the shared region: the sink leaves it untouched
// until the next request.
//
// The rule a frame is handed over by: the header's width is the layout's, its
// height between 1 and the layout's height, its rows (rowBytes apart) lie
// inside the mapped view, and the sample held at least the pictures of those
// rows (width * 2 bytes each; a source may leave out the alignment bytes). A
// frame of fewer rows than the layout is cut: the sink laid the leading rows
// only (a connection with fewer rows, or a sample buffer or region too small).
// Any other header is refused.
struct CVideoFrame {
    FrameHeader header = {};
    LONG rowBytes = 0;
    bool cut = false;  // header.height is less than the layout's height
    // header.height rows of rowBytes bytes, first row first; null until a
    // frame is read.
    const BYTE* pixels = nullptr;

    size_t Bytes() const {
        return static_cast<size_t>(header.height) * static_cast<size_t>(rowBytes);
    }
};
