// YUY2 frames as the consumer reads them, converted into the formats
// consumers work in: the one converter out of YUY2 in the tree. The layouts,
// the matrix and the chroma rules are the ones tavrinconsumer.h documents.
#pragma once

#include <windows.h>

#include <cstdint>

#include "simdpath.h"
#include "streamingstores.h"

// The values are those of TAVRIN_FORMAT_*.
enum class CTargetFormat : uint32_t {
    Bgra32 = 1,
    Bgr24 = 2,
    Rgb24 = 3,
    Gray8 = 4,
    Nv12 = 5,
    I420 = 6,
    I422 = 7,
};

// height rows of width YUY2 pixels, rowBytes apart, top row first.
struct CYuy2Picture {
    const BYTE* rows;
    LONG width;
    LONG height;
    LONG rowBytes;
};

// The bytes a conversion of picture into format with destination rows
// stride bytes apart needs, every row of every plane whole. False when
// picture (null rows, a size not positive, rows too short for their pixels)
// or stride (less than a row of the format) cannot be converted.
bool ConvertedBytes(CTargetFormat format, const CYuy2Picture& picture, LONG stride, uint64_t& bytes);

// Converts picture into destination, a buffer of destinationBytes bytes,
// on BestSimdPath() with the stores StoreKindFor the conversion; the On form
// on the path and stores given (the path must be available). False, and
// nothing written, when ConvertedBytes refuses or asks for more than
// destinationBytes. Either kind of store gives the same bytes; the vector
// paths' BGRA32 rows alone have streaming ones.
bool ConvertYuy2Picture(CTargetFormat format, const CYuy2Picture& picture, BYTE* destination, LONG stride,
                        uint64_t destinationBytes);
bool ConvertYuy2PictureOn(CSimdPath path, CTargetFormat format, const CYuy2Picture& picture, BYTE* destination,
                          LONG stride, uint64_t destinationBytes, CStoreKind stores = CStoreKind::Cached);
