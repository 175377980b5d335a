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
    LONG height = 0;    // rows of a whole frame; a cut frame has fewer
    LONG rowBytes = 0;  // bytes from one row to the next, alignment included
};

// The sink's own rule (ComputeFrameGeometry): width and height from rcTarget,
// or from the bitmap header when rcTarget is empty; rows aligned to 4 bytes
// for whole-byte pixel formats.
CFrameLayout FrameLayoutOf(const VIDEOINFOHEADER& format);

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
