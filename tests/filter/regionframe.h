#pragma once
// Checks a frame of the test source as the consumer finds it in the shared
// region: the header, then rows that hold the sample's bytes unchanged.

#include <windows.h>

#include <string>

#include "frameregion.h"
#include "testframe.h"

// The test source fills width * 2 * height bytes per YUY2 frame, and for a
// bottom-up format with an empty target rectangle the region's rows are those
// bytes in order. True for an undamaged frame; *pIndex receives its number.
inline bool ReadRegionFrame(const BYTE* region, LONG width, LONG height, LONG* pIndex, std::string* pWhy) {
    const FrameHeader* header = reinterpret_cast<const FrameHeader*>(region);
    const LONG bytes = width * 2 * height;
    if (header->dataLength != bytes || header->width != width || header->height != height) {
        *pWhy = "header " + std::to_string(header->dataLength) + "/" + std::to_string(header->width) + "x" +
                std::to_string(header->height) + ", expected " + std::to_string(bytes) + "/" +
                std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    if (!ReadTestFrame(region + sizeof(FrameHeader), bytes, pIndex)) {
        *pWhy = "damaged frame";
        return false;
    }
    return true;
}
