// Pictures of the formats the pin takes, converted into the YUY2 rows of the
// shared region while the frame is laid: no copy in between, no allocation.
#pragma once

#include <windows.h>

#include "simdpath.h"
#include "streamingstores.h"

// The source formats; I420 stands for IYUV too, which has the same layout.
enum class CPictureFormat {
    Yuy2,   // packed 4:2:2, Y0 U Y1 V
    Uyvy,   // packed 4:2:2, U Y0 V Y1
    Yvyu,   // packed 4:2:2, Y0 V Y1 U
    Nv12,   // planar 4:2:0: Y plane, then one plane of U V pairs
    I420,   // planar 4:2:0: Y, U, V planes
    Yv12,   // planar 4:2:0: Y, V, U planes
    Rgb24,  // B G R per pixel
    Rgb32,  // B G R X per pixel, X ignored
    Ayuv,   // packed 4:4:4, V U Y A per pixel, A ignored
    P010,   // planar 4:2:0 as NV12 in 16-bit little-endian words, 10 bits high
    P016,   // the same with 16 bits
};

// Bytes of a pixel of a packed format's one plane; 2 for the 4:2:2 ones.
inline LONG PackedPixelBytes(CPictureFormat format) {
    switch (format) {
    case CPictureFormat::Rgb24: return 3;
    case CPictureFormat::Rgb32:
    case CPictureFormat::Ayuv: return 4;
    default: return 2;
    }
}

// Where a source picture lies: for each plane the first byte of the picture's
// top row, and the bytes from one row to the next going down the picture
// (negative for a bottom-up bitmap). Plane 0 is the packed picture or the Y
// plane; for NV12 plane 1 holds the U V pairs; for I420 and YV12 plane 1 is U
// and plane 2 is V, whatever order they lie in memory; P010 and P016 lie as
// NV12. fieldChroma marks an interlaced 4:2:0 picture, whose chroma rows
// alternate between its two fields as its picture rows do.
struct CPicturePlanes {
    const BYTE* rows[3];
    LONG pitch[3];
    bool fieldChroma = false;
};

// Converts the top `rows` rows of a picture `width` pixels wide into YUY2 rows
// of width * 2 bytes at dest, destPitch bytes apart, top row first. width is
// even; the caller has checked that every source byte read lies inside the
// sample buffer and every destination byte inside the region.
//   4:2:0 to 4:2:2: picture row r takes chroma row r / 2 (the nearest row);
//   in an interlaced picture the nearest row of its own field,
//   (r / 4) * 2 + r % 2.
//   AYUV: U and V of a pixel pair are the average of the two, rounded up.
//   P010, P016: each sample's high byte.
//   RGB: BT.601 for limited-range video, Y from each pixel, U and V from the
//   average of the pixel pair.
// ConvertPictureToYuy2 takes BestSimdPath() and the stores StoreKindFor the
// destination; ConvertPictureToYuy2On the path and stores given (the path
// must be available), for tests and the bench. Every path gives the bytes of
// the Scalar path with either kind of store; AVX2 alone has streaming ones.
void ConvertPictureToYuy2(CPictureFormat format, const CPicturePlanes& source, LONG width, LONG rows,
                          BYTE* dest, LONG destPitch);
void ConvertPictureToYuy2On(CSimdPath path, CPictureFormat format, const CPicturePlanes& source, LONG width,
                            LONG rows, BYTE* dest, LONG destPitch, CStoreKind stores = CStoreKind::Cached);
