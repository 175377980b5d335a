/*
 * Converts a YUY2 picture into packed RGB, grey or planar output inside one caller-supplied
 * buffer. Both public conversions rely on ConvertedBytes to reject unusable sizes and strides and
 * to compute the output size, and nothing is written before that passes. RowsOn then maps path and
 * store kind to a table of row functions, and Convert picks the entry for the format. Packed and
 * grey targets run through ConvertPixelRows, while planar targets are described once in a
 * CPlanarFrame and handed to the table's frame function. With streaming stores, a fence comes
 * after the last row and before the return.
 */
#include "fromyuy2.h"

#include <cstddef>

#include "fromyuy2rows.h"
#include "rowlayout.h"

namespace {

// Rounds up, so an odd last column or row still gets a chroma sample: 5 gives 3, 4 gives 2.
LONG Halved(LONG value) { return (value + 1) / 2; }

// Bytes of one destination row's pixels: the least stride.
uint64_t RowPixelBytes(CTargetFormat format, LONG width) {
    switch (format) {
    case CTargetFormat::Bgra32: return uint64_t(width) * 4;
    case CTargetFormat::Bgr24:
    case CTargetFormat::Rgb24: return uint64_t(width) * 3;
    case CTargetFormat::Gray8:
    case CTargetFormat::I420:
    case CTargetFormat::I422: return uint64_t(width);
    // The interleaved chroma row sets the minimum here: a width of 5 has 3 U V pairs, so 6 bytes,
    // one more than its luma.
    case CTargetFormat::Nv12: return uint64_t(Halved(width)) * 2;
    }
    // A value outside the enumeration ends here, and ConvertedBytes treats the 0 as a refusal.
    return 0;
}

// Rows of a planar format's chroma planes: 4:2:0 halves the height, 4:2:2 keeps it.
LONG ChromaRows(CTargetFormat format, LONG height) {
    return format == CTargetFormat::I422 ? height : Halved(height);
}

// The rows of path with the stores given; the scalar rows have no streaming
// stores and one table for both.
const CFromYuy2Rows& RowsOn(CSimdPath path, CStoreKind stores) {
    const bool streaming = stores == CStoreKind::Streaming;
    switch (path) {
    case CSimdPath::Scalar: return ScalarFromYuy2Rows();
    case CSimdPath::Sse2: return streaming ? Sse2StreamingFromYuy2Rows() : Sse2FromYuy2Rows();
    case CSimdPath::Ssse3: return streaming ? Ssse3StreamingFromYuy2Rows() : Ssse3FromYuy2Rows();
    case CSimdPath::Avx2: return streaming ? Avx2StreamingFromYuy2Rows() : Avx2FromYuy2Rows();
    }
    return ScalarFromYuy2Rows();
}

const BYTE* RowOf(const CYuy2Picture& picture, LONG row) {
    return picture.rows + size_t(row) * size_t(picture.rowBytes);
}

void ConvertPixelRows(CPixelRow convert, const CYuy2Picture& picture, BYTE* destination, LONG stride,
                      LONG pixelBytes) {
    // A YUY2 row of an odd width ends in a whole pixel pair: such rows go one
    // by one.
    LONG pixels = 0;
    // When the rows can be taken as one, a single call converts them all, so the pixels left over
    // after the vector steps come up once instead of at the end of each row.
    if (OneLongRow(picture.width, picture.height, picture.rowBytes, 2, stride, pixelBytes, pixels)) {
        convert(picture.rows, pixels, destination);
        return;
    }
    for (LONG row = 0; row < picture.height; ++row) {
        convert(RowOf(picture, row), picture.width, destination + size_t(row) * size_t(stride));
    }
}

void Convert(const CFromYuy2Rows& rows, CTargetFormat format, const CYuy2Picture& picture, BYTE* destination,
             LONG stride) {
    switch (format) {
    case CTargetFormat::Bgra32: ConvertPixelRows(rows.bgra32, picture, destination, stride, 4); return;
    case CTargetFormat::Bgr24: ConvertPixelRows(rows.bgr24, picture, destination, stride, 3); return;
    case CTargetFormat::Rgb24: ConvertPixelRows(rows.rgb24, picture, destination, stride, 3); return;
    case CTargetFormat::Gray8: ConvertPixelRows(rows.gray8, picture, destination, stride, 1); return;
    case CTargetFormat::Nv12:
    case CTargetFormat::I420:
    case CTargetFormat::I422: {
        const bool nv12 = format == CTargetFormat::Nv12;
        const size_t chromaStride = nv12 ? size_t(stride) : size_t(Halved(stride));
        // Chroma starts after height full strides, so the padding of the last luma row counts too.
        BYTE* const chroma = destination + size_t(stride) * size_t(picture.height);
        // For I420 with stride 8 and height 5, luma takes 40 bytes, U starts at 40 with stride 4
        // and 3 rows, and V starts at 52. ConvertedBytes must count the planes the same way, or
        // its size check no longer covers these writes.
        CPlanarFrame frame = {picture.rows, size_t(picture.rowBytes), picture.width, picture.height,
                              format == CTargetFormat::I422, destination, size_t(stride),
                              // NV12's one plane in both places
                              {chroma, nv12 ? chroma : chroma + chromaStride * size_t(ChromaRows(format, picture.height))},
                              chromaStride};
        (nv12 ? rows.nv12Frame : rows.i420Frame)(frame);
        return;
    }
    }
}

}  // namespace

bool ConvertedBytes(CTargetFormat format, const CYuy2Picture& picture, LONG stride, uint64_t& bytes) {
    if (!picture.rows || picture.width <= 0 || picture.height <= 0) return false;
    // An odd width needs its last pair whole: 5 pixels take 12 bytes. A negative rowBytes becomes
    // huge as uint64_t and passes the first comparison, so the second test is what rejects it.
    if (uint64_t(picture.rowBytes) < uint64_t(Halved(picture.width)) * 4 || picture.rowBytes <= 0) return false;
    const uint64_t least = RowPixelBytes(format, picture.width);
    // The sign of stride is tested before the cast for the same reason.
    if (least == 0 || stride <= 0 || uint64_t(stride) < least) return false;
    const uint64_t lumaBytes = SpanOfRows(picture.height, stride);
    const LONG chromaRows = ChromaRows(format, picture.height);
    switch (format) {
    case CTargetFormat::Nv12: bytes = lumaBytes + SpanOfRows(chromaRows, stride); return true;
    case CTargetFormat::I420:
    case CTargetFormat::I422: bytes = lumaBytes + 2 * SpanOfRows(chromaRows, Halved(stride)); return true;
    default: bytes = lumaBytes; return true;
    }
}

bool ConvertYuy2Picture(CTargetFormat format, const CYuy2Picture& picture, BYTE* destination, LONG stride,
                        uint64_t destinationBytes) {
    uint64_t needed = 0;
    if (!ConvertedBytes(format, picture, stride, needed)) return false;
    // The footprint (StoreKindFor): the YUY2 rows and the destination's planes.
    const uint64_t read = SpanOfRows(picture.height, picture.rowBytes);
    // The size is computed here only to choose the stores; the null and capacity checks are left
    // to the On form.
    return ConvertYuy2PictureOn(BestSimdPath(), format, picture, destination, stride, destinationBytes,
                                StoreKindFor(read + needed));
}

bool ConvertYuy2PictureOn(CSimdPath path, CTargetFormat format, const CYuy2Picture& picture, BYTE* destination,
                          LONG stride, uint64_t destinationBytes, CStoreKind stores) {
    uint64_t needed = 0;
    // The order matters: needed holds the real size only once ConvertedBytes has returned true.
    if (!destination || !ConvertedBytes(format, picture, stride, needed) || needed > destinationBytes) return false;
    Convert(RowsOn(path, stores), format, picture, destination, stride);
    // Streaming stores are weakly ordered, so they are fenced before the caller can tell another
    // thread that the picture is ready.
    if (stores == CStoreKind::Streaming) FenceStreamingStores();
    return true;
}
