// Where the planes of a picture lie in a sample buffer: 8-bit planes of
// biWidth samples, the chroma planes of I420 and YV12 half that, the U V
// plane of NV12 as wide as the Y plane, the chroma planes behind the Y plane
// (I420: U then V; YV12: V then U), a 4:2:0 chroma plane of a row for every
// two picture rows, an odd last one included; packed 4:2:2 rows of
// biWidth * 2 bytes, AYUV rows of biWidth * 4; P010 and P016 as NV12 with
// 16-bit samples; RGB rows bottom-up for a positive biHeight and top-down for
// a negative one. Each plane's rows lie end to end or are rounded up to 4
// bytes (CRowAlignment). biWidth is the stride of a picture whose visible
// part is narrower.
#pragma once

#include <windows.h>

#include "toyuy2.h"

// How the rows of a sample's planes lie: end to end, or each plane's rows
// rounded up to a multiple of 4 bytes, as DIB rows are.
enum class CRowAlignment { Packed, Dword };

// The rows DirectShow lays a format in where its type says nothing else: RGB
// and the packed YUV formats as DIB rows, the planar formats end to end.
CRowAlignment ConventionalRowAlignment(CPictureFormat format);

struct CPlaneLayout {
    // Per plane (see CPicturePlanes): the top row's first byte from the
    // buffer's start, the step from one row to the next going down the
    // picture, and the bytes of a row that the conversion reads.
    LONGLONG offset[3];
    LONGLONG pitch[3];
    LONGLONG rowBytes[3];
    int planes;
    LONGLONG size;  // bytes of the whole picture, padding included
    bool fieldChroma;  // see CPicturePlanes; false from LayOutPlanes
};

// width is biWidth, even; height is biHeight. 64-bit arithmetic, exact for
// sides up to 2^28.
CPlaneLayout LayOutPlanes(CPictureFormat format, LONG width, LONG height, CRowAlignment alignment);

// The buffer range [*begin, *end) that converting the picture's top rows
// reads; rows > 0. A 4:2:0 chroma plane gives one row to two picture rows,
// an interlaced one the row of each field to its rows of every four.
void MeasureReadSpan(const CPlaneLayout& layout, LONG rows, LONGLONG* begin, LONGLONG* end);

// Of the picture's top rows (at most rows, >= 0), the most whose every byte
// read, in every plane, lies within the buffer's first dataLength bytes: the
// rows a sample with that much data can give.
LONG RowsWithinData(const CPlaneLayout& layout, LONG rows, LONGLONG dataLength);

// The planes in a buffer that holds the layout's read span.
CPicturePlanes LocatePlanes(const CPlaneLayout& layout, const BYTE* buffer);
