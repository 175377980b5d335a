// Frame geometry: where one picture lies in a sample buffer described by a
// VIDEOINFOHEADER, and how it is described to the consumer.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

struct FrameGeometry {
    LONG width;     // picture width in pixels, as told to the consumer
    LONG height;    // picture rows copied per frame
    LONG rowBytes;  // buffer pitch from one row to the next; also the bytes copied per row
};

// A target rectangle without area names no crop: the whole picture.
bool IsTargetEmpty(const RECT& rect);

// Whether format describes a picture that frames can be laid from: a bitmap
// of positive width and height; a target rectangle that lies inside it,
// neither inverted nor reaching past an edge (an empty one inside it names
// the whole picture); and row bytes, height and picture start that
// ComputeFrameGeometry and SourceStartOffset derive without leaving 32 bits.
// Reads the same fields as they do.
bool IsSanePicture(const VIDEOINFOHEADER& format);

// Reads only rcTarget, biWidth, biHeight and biBitCount.
// rowBytes: biWidth when biBitCount is 0 or not a multiple of 8, else
// (biBitCount / 8) * biWidth aligned up to 4. width and height: those of
// rcTarget, or biWidth and |biHeight| when rcTarget is empty. All arithmetic
// is 32-bit and wraps like the two's complement machine word: a format with
// absurd values gives absurd numbers (for biHeight INT_MIN a negative height),
// never undefined behaviour. The frame writer bounds every copy on its own.
FrameGeometry ComputeFrameGeometry(const VIDEOINFOHEADER& format);

// Byte offset of the picture's first byte from the start of a sample buffer:
// 0 for an empty rcTarget, else (biBitCount * left) / 8 + top * rowBytes, each
// term computed in wrapping 32-bit arithmetic, truncating toward zero. Not
// checked against the buffer: may be negative or beyond its end.
LONGLONG SourceStartOffset(const VIDEOINFOHEADER& format);

// buffer advanced by SourceStartOffset(format). The result can lie outside the
// buffer for a target rectangle outside the picture; it is only an address.
const BYTE* LocateSourceStart(const VIDEOINFOHEADER& format, const BYTE* buffer);
