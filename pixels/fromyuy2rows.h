// One row at a time of the conversions out of YUY2, as each vector path
// does it. The scalar rows are the reference: every other path gives their
// bytes, and hands the pixels it leaves at a row's end to a narrower path.
// The matrix is BT.601's for limited range (bt601limited.h).
#pragma once

#include <windows.h>

#include <cstddef>

// width pixels of a YUY2 row into one row of the target, a pixel pair's
// chroma for both its pixels.
using CPixelRow = void (*)(const BYTE* yuy2, LONG width, BYTE* out);
// The planar targets' rows of two YUY2 rows: the luma rows into upperY and
// lowerY (each null where that row's luma is not wanted) and the chroma row,
// (upper + lower + 1) / 2 per byte, for the (width + 1) / 2 pairs: NV12 as
// U, V pairs; I420 into its two planes.
using CNv12Rows = void (*)(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* uv);
using CI420Rows = void (*)(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* u,
                           BYTE* v);

// A planar target's frame out of YUY2 rows, rowBytes apart: chroma row k
// from rows 2k and 2k + 1 (4:2:0; an odd last row from itself alone) or from
// row k (ownChroma, 4:2:2). NV12's U V plane is chroma[0].
struct CPlanarFrame {
    const BYTE* rows;
    size_t rowBytes;
    LONG width;
    LONG height;
    bool ownChroma;
    BYTE* luma;
    size_t lumaStride;
    BYTE* chroma[2];
    size_t chromaStride;
};
using CPlanarFrameFunction = void (*)(const CPlanarFrame& frame);

// A path's rows, one for each target.
struct CFromYuy2Rows {
    CPixelRow bgra32;
    CPixelRow bgr24;
    CPixelRow rgb24;
    CPixelRow gray8;
    CNv12Rows nv12;
    CI420Rows i420;
    // The planar frames on the rows above, which they call directly.
    CPlanarFrameFunction nv12Frame;
    CPlanarFrameFunction i420Frame;
};

// The planar rows as a path's luma row and chroma row, one after the other.
template <CPixelRow gray8, void (*chroma)(const BYTE*, const BYTE*, LONG, BYTE*)>
void Nv12RowsOf(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* uv) {
    if (upperY) gray8(upper, width, upperY);
    if (lowerY) gray8(lower, width, lowerY);
    chroma(upper, lower, width, uv);
}
template <CPixelRow gray8, void (*chroma)(const BYTE*, const BYTE*, LONG, BYTE*, BYTE*)>
void I420RowsOf(const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY, BYTE* lowerY, BYTE* u, BYTE* v) {
    if (upperY) gray8(upper, width, upperY);
    if (lowerY) gray8(lower, width, lowerY);
    chroma(upper, lower, width, u, v);
}

inline void CallPlanarRows(CNv12Rows rows, const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY,
                           BYTE* lowerY, BYTE* const chroma[2]) {
    rows(upper, lower, width, upperY, lowerY, chroma[0]);
}
inline void CallPlanarRows(CI420Rows rows, const BYTE* upper, const BYTE* lower, LONG width, BYTE* upperY,
                           BYTE* lowerY, BYTE* const chroma[2]) {
    rows(upper, lower, width, upperY, lowerY, chroma[0], chroma[1]);
}

// The frame's rows through rows, a path's CNv12Rows or CI420Rows: a call the
// compiler sees whole, the row pointers advanced in registers.
template <auto rows>
void ConvertPlanarFrame(const CPlanarFrame& frame) {
    const BYTE* source = frame.rows;
    BYTE* luma = frame.luma;
    BYTE* chroma[2] = {frame.chroma[0], frame.chroma[1]};
    const LONG pairs = frame.ownChroma ? 0 : frame.height / 2;
    for (LONG k = 0; k < pairs; ++k) {
        CallPlanarRows(rows, source, source + frame.rowBytes, frame.width, luma, luma + frame.lumaStride, chroma);
        source += 2 * frame.rowBytes;
        luma += 2 * frame.lumaStride;
        chroma[0] += frame.chromaStride;
        chroma[1] += frame.chromaStride;
    }
    // 4:2:2's rows, or 4:2:0's odd last row: a row's chroma is its own.
    for (LONG row = 2 * pairs; row < frame.height; ++row) {
        CallPlanarRows(rows, source, source, frame.width, luma, nullptr, chroma);
        source += frame.rowBytes;
        luma += frame.lumaStride;
        chroma[0] += frame.chromaStride;
        chroma[1] += frame.chromaStride;
    }
}

const CFromYuy2Rows& ScalarFromYuy2Rows();
const CFromYuy2Rows& Sse2FromYuy2Rows();
const CFromYuy2Rows& Ssse3FromYuy2Rows();
const CFromYuy2Rows& Avx2FromYuy2Rows();
// The vector paths' rows with streaming stores: their BGRA32 rows have them,
// the other rows are the path's above.
const CFromYuy2Rows& Sse2StreamingFromYuy2Rows();
const CFromYuy2Rows& Ssse3StreamingFromYuy2Rows();
const CFromYuy2Rows& Avx2StreamingFromYuy2Rows();

// rows with other BGRA32 rows, such as the same with streaming stores.
inline CFromYuy2Rows WithBgra32(CFromYuy2Rows rows, CPixelRow bgra32) {
    rows.bgra32 = bgra32;
    return rows;
}
