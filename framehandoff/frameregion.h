// Layout of the shared frame region, an interface to the consumer: a
// FrameHeader at offset 0, then header.height rows of |rowBytes| bytes each,
// back to back, the picture's first row first. The rest of the region is not
// written by a frame. All words are native 32-bit little-endian.
#pragma once

#include <windows.h>

struct FrameHeader {
    LONG dataLength;  // the sample's actual data length, as given to WriteFrame
    LONG width;       // picture width of the current geometry
    LONG height;      // rows laid behind this header
};
static_assert(sizeof(FrameHeader) == 12, "the consumer reads a 12-byte header");

// Size of the mapping made before any format is given.
constexpr DWORD kInitialRegionSize = 2000000;

// The largest region a format may ask for: 256 MiB, four times a 7680 x 4320
// YUY2 frame (66 MB), and still a size that a 32-bit process can map. Larger
// sizes are refused before any file grows.
constexpr DWORD kMaxRegionSize = 256u * 1024 * 1024;

// Bytes added to the frame data size to give the region size (more than the
// header needs; kept for the consumer, which expects this size).
constexpr DWORD kRegionSizeMargin = 16;
