// One row at a time of the conversions out of YUY2, as each vector path
// does it. The scalar rows are the reference: every other path gives their
// bytes, and hands the pixels it leaves at a row's end to a narrower path.
// The matrix is BT.601's for limited range (bt601limited.h).
#pragma once

#include <windows.h>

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

struct CConversionRows {
    CPixelRow bgra32;
    // bgra32 with streaming stores (the scalar rows' is bgra32).
    CPixelRow streamedBgra32;
    CPixelRow bgr24;
    CPixelRow rgb24;
    CPixelRow gray8;
    CNv12Rows nv12;
    CI420Rows i420;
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

const CConversionRows& ScalarConversionRows();
const CConversionRows& Sse2ConversionRows();
const CConversionRows& Ssse3ConversionRows();
const CConversionRows& Avx2ConversionRows();
