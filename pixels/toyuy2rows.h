// The row kernels behind ConvertPictureToYuy2: one YUY2 row at a time, one
// set of kernels per vector path. Each path finishes a row's last pixels,
// those short of a whole vector, with the scalar reference, so no kernel
// reads or writes past the end of a row.
#pragma once

#include <cstdint>

#include "toyuy2.h"

// The source rows one YUY2 row is made from: plane 0's row and, for the
// planar formats, the chroma rows that picture row takes.
struct CSourceRow {
    const BYTE* plane[3];
};

// Converts the first width pixels of row into dest (width * 2 bytes).
using ConvertRowFunction = void (*)(const CSourceRow& row, LONG width, BYTE* dest);

// The scalar reference for pixels begin to end of a row (begin even), written
// at dest + 2 * begin, dest being the start of the YUY2 row.
void ConvertPixelsScalar(CPictureFormat format, const CSourceRow& row, LONG begin, LONG end, BYTE* dest);

// A path's kernels, one for each layout of source rows: YV12's rows are
// I420's with the chroma planes the other way round (CPicturePlanes names
// them), and P016's are P010's. For a layout that a path has no kernel of its
// own for, its table holds the next narrower path's.
struct CToYuy2Rows {
    ConvertRowFunction yuy2;
    ConvertRowFunction uyvy;
    ConvertRowFunction yvyu;
    ConvertRowFunction nv12;
    ConvertRowFunction i420;  // and YV12
    ConvertRowFunction rgb24;
    ConvertRowFunction rgb32;
    ConvertRowFunction ayuv;
    ConvertRowFunction p010;  // and P016
};

const CToYuy2Rows& ScalarToYuy2Rows();
const CToYuy2Rows& Sse2ToYuy2Rows();
const CToYuy2Rows& Ssse3ToYuy2Rows();
const CToYuy2Rows& Avx2ToYuy2Rows();
// The AVX2 kernels with streaming stores, each of which stores through the
// caches where a row's YUY2 bytes cannot start on a pixel pair; the layouts
// it has no such kernel for are Avx2ToYuy2Rows'.
const CToYuy2Rows& Avx2StreamingToYuy2Rows();

// The vector kernels' row loop: convertBlock(source, x) for each whole block
// of step pixels from the row's start, then the scalar reference for the
// rest. source is a copy of row that no store can reach, so the plane
// pointers stay in registers where the row itself must be read again after
// every store (a byte pointer may point anywhere). With alignedBlocks the
// blocks begin where dest + 2 * x lies on alignment bytes, the pixels before
// that going to the scalar reference too; dest must lie on 4 bytes (a pixel
// pair).
template <CPictureFormat format, LONG step, LONG alignment = 0, typename ConvertBlock>
void ConvertRowInBlocks(const CSourceRow& row, LONG width, BYTE* dest, ConvertBlock convertBlock) {
    const CSourceRow source = row;
    LONG x = 0;
    if (alignment) {
        const LONG head = static_cast<LONG>((0 - reinterpret_cast<std::uintptr_t>(dest)) % alignment / 2);
        x = head < width ? head : width;
        ConvertPixelsScalar(format, row, 0, x, dest);
    }
    for (; x + step <= width; x += step) convertBlock(source, x);
    ConvertPixelsScalar(format, row, x, width, dest);
}
