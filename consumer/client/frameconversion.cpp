/*
 * Converts a YUY2 picture to packed RGB, gray or planar 4:2:0 in a buffer of the caller's.
 * ConvertedBytes checks the picture and stride and computes the bytes needed; the conversion
 * starts only if the destination holds them, so the row loops do no checks of their own. The loops
 * here walk the rows and place the planes, while the pixel work is done by row functions chosen by
 * SIMD path.
 */
#include "frameconversion.h"

#include "conversionrows.h"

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
    case CTargetFormat::I420: return uint64_t(width);
    // A chroma row holds a U and V pair for each two pixels, which for an odd width is more than
    // the luma row: width 5 needs 3 pairs, 6 bytes.
    case CTargetFormat::Nv12: return uint64_t(Halved(width)) * 2;
    }
    // A value outside the enumeration gives 0, which ConvertedBytes refuses.
    return 0;
}

// Does not ask whether the processor has the path: a caller that names one through
// ConvertYuy2PictureOn must know that.
const CConversionRows& RowsOf(CSimdPath path) {
    switch (path) {
    case CSimdPath::Scalar: return ScalarConversionRows();
    case CSimdPath::Sse2: return Sse2ConversionRows();
    case CSimdPath::Ssse3: return Ssse3ConversionRows();
    case CSimdPath::Avx2: return Avx2ConversionRows();
    }
    return ScalarConversionRows();
}

void ConvertPixelRows(CPixelRow convert, const CYuy2Picture& picture, BYTE* destination, LONG stride) {
    // Offsets are multiplied as size_t, since a LONG product could overflow for large pictures in
    // a 64-bit process.
    for (LONG row = 0; row < picture.height; ++row) {
        convert(picture.rows + size_t(row) * size_t(picture.rowBytes), picture.width,
                destination + size_t(row) * size_t(stride));
    }
}

// The two frame rows chroma row k takes: 2k and 2k + 1, an odd last row twice.
const BYTE* UpperRowOf(const CYuy2Picture& picture, LONG chromaRow) {
    return picture.rows + size_t(2 * chromaRow) * size_t(picture.rowBytes);
}
const BYTE* LowerRowOf(const CYuy2Picture& picture, LONG chromaRow) {
    // With 5 rows, chroma row 2 would take rows 4 and 5; row 5 does not exist, so row 4 is used
    // for both.
    const LONG row = 2 * chromaRow + 1 < picture.height ? 2 * chromaRow + 1 : 2 * chromaRow;
    return picture.rows + size_t(row) * size_t(picture.rowBytes);
}

void Convert(const CConversionRows& rows, CTargetFormat format, const CYuy2Picture& picture, BYTE* destination,
             LONG stride) {
    switch (format) {
    case CTargetFormat::Bgra32: ConvertPixelRows(rows.bgra32, picture, destination, stride); return;
    case CTargetFormat::Bgr24: ConvertPixelRows(rows.bgr24, picture, destination, stride); return;
    case CTargetFormat::Rgb24: ConvertPixelRows(rows.rgb24, picture, destination, stride); return;
    case CTargetFormat::Gray8: ConvertPixelRows(rows.gray8, picture, destination, stride); return;
    case CTargetFormat::Nv12: {
        ConvertPixelRows(rows.gray8, picture, destination, stride);
        // The chroma plane follows the last luma row directly and has the same stride.
        BYTE* const chroma = destination + size_t(stride) * size_t(picture.height);
        for (LONG k = 0; k < Halved(picture.height); ++k) {
            rows.nv12Chroma(UpperRowOf(picture, k), LowerRowOf(picture, k), picture.width,
                            chroma + size_t(k) * size_t(stride));
        }
        return;
    }
    case CTargetFormat::I420: {
        ConvertPixelRows(rows.gray8, picture, destination, stride);
        // With stride 6 and height 5, luma takes 30 bytes, U starts at 30 with 3 rows of 3 bytes,
        // and V starts at 39. This must agree with the sum in ConvertedBytes, which is what guards
        // the buffer.
        const size_t chromaStride = size_t(Halved(stride));
        const size_t planeBytes = chromaStride * size_t(Halved(picture.height));
        BYTE* const u = destination + size_t(stride) * size_t(picture.height);
        BYTE* const v = u + planeBytes;
        for (LONG k = 0; k < Halved(picture.height); ++k) {
            rows.i420Chroma(UpperRowOf(picture, k), LowerRowOf(picture, k), picture.width,
                            u + size_t(k) * chromaStride, v + size_t(k) * chromaStride);
        }
        return;
    }
    }
}

}  // namespace

bool ConvertedBytes(CTargetFormat format, const CYuy2Picture& picture, LONG stride, uint64_t& bytes) {
    if (!picture.rows || picture.width <= 0 || picture.height <= 0) return false;
    // YUY2 stores two pixels in 4 bytes, so width 5 needs rows of 12. The second test is needed
    // because a negative rowBytes becomes a huge unsigned value and passes the first.
    if (uint64_t(picture.rowBytes) < uint64_t(Halved(picture.width)) * 4 || picture.rowBytes <= 0) return false;
    const uint64_t least = RowPixelBytes(format, picture.width);
    // The stride's sign is tested before it is cast to unsigned, for the same reason.
    if (least == 0 || stride <= 0 || uint64_t(stride) < least) return false;
    const uint64_t lumaBytes = uint64_t(stride) * uint64_t(picture.height);
    const uint64_t chromaRows = uint64_t(Halved(picture.height));
    switch (format) {
    // For stride 6 and height 5: 30 bytes of luma and 3 chroma rows of 6, 48 in all. bytes is set
    // only when the result is true.
    case CTargetFormat::Nv12: bytes = lumaBytes + chromaRows * uint64_t(stride); return true;
    case CTargetFormat::I420: bytes = lumaBytes + 2 * chromaRows * uint64_t(Halved(stride)); return true;
    default: bytes = lumaBytes; return true;
    }
}

bool ConvertYuy2Picture(CTargetFormat format, const CYuy2Picture& picture, BYTE* destination, LONG stride,
                        uint64_t destinationBytes) {
    return ConvertYuy2PictureOn(BestSimdPath(), format, picture, destination, stride, destinationBytes);
}

bool ConvertYuy2PictureOn(CSimdPath path, CTargetFormat format, const CYuy2Picture& picture, BYTE* destination,
                          LONG stride, uint64_t destinationBytes) {
    uint64_t needed = 0;
    // ConvertedBytes runs before needed is compared, as it fills needed. Nothing is written to the
    // destination when this returns false.
    if (!destination || !ConvertedBytes(format, picture, stride, needed) || needed > destinationBytes) return false;
    Convert(RowsOf(path), format, picture, destination, stride);
    return true;
}
