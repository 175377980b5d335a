// The row kernels behind ConvertPictureToYuy2: one YUY2 row at a time, one
// set of kernels per vector path. Each path finishes a row's last pixels,
// those short of a whole vector, with the scalar reference, so no kernel
// reads or writes past the end of a row.
#pragma once

#include "yuy2conversion.h"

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

// Each path's kernel for format, or nullptr where that path has none.
ConvertRowFunction ScalarRowFunction(CPictureFormat format);
ConvertRowFunction Sse2RowFunction(CPictureFormat format);
ConvertRowFunction Ssse3RowFunction(CPictureFormat format);
ConvertRowFunction Avx2RowFunction(CPictureFormat format);

// The vector kernels' row loop: convertBlock(x) for each whole block of step
// pixels from the row's start, then the scalar reference for the rest.
template <CPictureFormat format, LONG step, typename ConvertBlock>
void ConvertRowInBlocks(const CSourceRow& row, LONG width, BYTE* dest, ConvertBlock convertBlock) {
    LONG x = 0;
    for (; x + step <= width; x += step) convertBlock(x);
    ConvertPixelsScalar(format, row, x, width, dest);
}
