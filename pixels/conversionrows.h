// One row at a time of the conversions out of YUY2, as each vector path
// does it. The scalar rows are the reference: every other path gives their
// bytes, and hands the pixels it leaves at a row's end to a narrower path.
#pragma once

#include <windows.h>

// BT.601 for limited-range video in fixed point, 8 fractional bits:
//   c = 298 (Y - 16) + 128, d = U - 128, e = V - 128
//   R = (c + 409 e) >> 8, G = (c - 100 d - 208 e) >> 8, B = (c + 516 d) >> 8
// each limited to 0-255.
constexpr int kLumaFactor = 298;
constexpr int kRedFromV = 409;
constexpr int kGreenFromU = 100;
constexpr int kGreenFromV = 208;
constexpr int kBlueFromU = 516;
constexpr int kMatrixRounding = 128;

// width pixels of a YUY2 row into one row of the target, a pixel pair's
// chroma for both its pixels.
using CPixelRow = void (*)(const BYTE* yuy2, LONG width, BYTE* out);
// The chroma row of two YUY2 rows, (upper + lower + 1) / 2 per byte, for the
// (width + 1) / 2 pairs: NV12 as U, V pairs; I420 into its two planes.
using CNv12ChromaRow = void (*)(const BYTE* upper, const BYTE* lower, LONG width, BYTE* uv);
using CI420ChromaRow = void (*)(const BYTE* upper, const BYTE* lower, LONG width, BYTE* u, BYTE* v);

struct CConversionRows {
    CPixelRow bgra32;
    CPixelRow bgr24;
    CPixelRow rgb24;
    CPixelRow gray8;
    CNv12ChromaRow nv12Chroma;
    CI420ChromaRow i420Chroma;
};

const CConversionRows& ScalarConversionRows();
const CConversionRows& Sse2ConversionRows();
const CConversionRows& Ssse3ConversionRows();
const CConversionRows& Avx2ConversionRows();
