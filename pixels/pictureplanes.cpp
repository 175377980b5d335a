#include "pictureplanes.h"

namespace {

void SetPlane(CPlaneLayout* layout, int plane, LONGLONG offset, LONGLONG pitch, LONGLONG rowBytes) {
    layout->offset[plane] = offset;
    layout->pitch[plane] = pitch;
    layout->rowBytes[plane] = rowBytes;
}

// Rows of a plane that the picture's top rows read: a second or third plane
// is a 4:2:0 chroma plane, one row to two picture rows; of an interlaced one
// each four picture rows read two chroma rows, the first and third the one
// of the top field, the second and fourth the one of the bottom field.
LONGLONG PlaneRows(int plane, LONGLONG rows, bool fieldChroma) {
    if (plane == 0) return rows;
    if (!fieldChroma) return (rows + 1) / 2;
    if (rows <= 0) return 0;
    const LONGLONG groups = (rows - 1) / 4;  // whole groups before the last
    return groups * 2 + (rows - groups * 4 >= 2 ? 2 : 1);
}

LONGLONG AlignedRow(LONGLONG bytes, CRowAlignment alignment) {
    return alignment == CRowAlignment::Dword ? (bytes + 3) & ~3LL : bytes;
}

}  // namespace

CRowAlignment ConventionalRowAlignment(CPictureFormat format) {
    switch (format) {
    case CPictureFormat::Nv12:
    case CPictureFormat::I420:
    case CPictureFormat::Yv12:
    case CPictureFormat::P010:
    case CPictureFormat::P016: return CRowAlignment::Packed;
    default: return CRowAlignment::Dword;
    }
}

CPlaneLayout LayOutPlanes(CPictureFormat format, LONG width, LONG height, CRowAlignment alignment) {
    CPlaneLayout layout = {};
    const LONGLONG w = width;
    const LONGLONG rows = height < 0 ? -static_cast<LONGLONG>(height) : height;
    // The rows of a 4:2:0 chroma plane, as many as PlaneRows reads for the
    // whole picture.
    const LONGLONG chromaRows = PlaneRows(1, rows, false);
    switch (format) {
    case CPictureFormat::Yuy2:
    case CPictureFormat::Uyvy:
    case CPictureFormat::Yvyu:
    case CPictureFormat::Ayuv: {
        const LONGLONG rowBytes = w * PackedPixelBytes(format);
        const LONGLONG pitch = AlignedRow(rowBytes, alignment);
        layout.planes = 1;
        SetPlane(&layout, 0, 0, pitch, rowBytes);
        layout.size = pitch * rows;
        break;
    }
    case CPictureFormat::Nv12:
    case CPictureFormat::P010:
    case CPictureFormat::P016: {
        // P010 and P016 are NV12 in 16-bit samples.
        const LONGLONG rowBytes = format == CPictureFormat::Nv12 ? w : w * 2;
        const LONGLONG pitch = AlignedRow(rowBytes, alignment);
        layout.planes = 2;
        SetPlane(&layout, 0, 0, pitch, rowBytes);
        SetPlane(&layout, 1, pitch * rows, pitch, rowBytes);
        layout.size = pitch * rows + pitch * chromaRows;
        break;
    }
    case CPictureFormat::I420:
    case CPictureFormat::Yv12: {
        layout.planes = 3;
        const bool uFirst = format == CPictureFormat::I420;
        const LONGLONG lumaPitch = AlignedRow(w, alignment);
        const LONGLONG chromaPitch = AlignedRow(w / 2, alignment);
        const LONGLONG lumaSize = lumaPitch * rows;
        const LONGLONG chromaSize = chromaPitch * chromaRows;
        SetPlane(&layout, 0, 0, lumaPitch, w);
        SetPlane(&layout, 1, uFirst ? lumaSize : lumaSize + chromaSize, chromaPitch, w / 2);
        SetPlane(&layout, 2, uFirst ? lumaSize + chromaSize : lumaSize, chromaPitch, w / 2);
        layout.size = lumaSize + 2 * chromaSize;
        break;
    }
    case CPictureFormat::Rgb24:
    case CPictureFormat::Rgb32: {
        layout.planes = 1;
        const LONGLONG pixelBytes = PackedPixelBytes(format);
        const LONGLONG stride = AlignedRow(pixelBytes * w, alignment);
        // A positive height lays the bottom row first.
        if (height > 0) {
            SetPlane(&layout, 0, (rows - 1) * stride, -stride, pixelBytes * w);
        } else {
            SetPlane(&layout, 0, 0, stride, pixelBytes * w);
        }
        layout.size = stride * rows;
        break;
    }
    }
    return layout;
}

void MeasureReadSpan(const CPlaneLayout& layout, LONG rows, LONGLONG* begin, LONGLONG* end) {
    *begin = layout.offset[0];
    *end = layout.offset[0];
    for (int plane = 0; plane < layout.planes; ++plane) {
        const LONGLONG last =
            layout.offset[plane] + (PlaneRows(plane, rows, layout.fieldChroma) - 1) * layout.pitch[plane];
        const LONGLONG first = layout.pitch[plane] < 0 ? last : layout.offset[plane];
        const LONGLONG stop = (layout.pitch[plane] < 0 ? layout.offset[plane] : last) + layout.rowBytes[plane];
        if (first < *begin) *begin = first;
        if (stop > *end) *end = stop;
    }
}

LONG RowsWithinData(const CPlaneLayout& layout, LONG rows, LONGLONG dataLength) {
    // The span of the top n rows grows with n: the most rows whose span lies
    // in the data, by bisection.
    LONG fit = 0;
    LONG beyond = rows + 1;
    while (beyond - fit > 1) {
        const LONG middle = fit + (beyond - fit) / 2;
        LONGLONG begin = 0;
        LONGLONG end = 0;
        MeasureReadSpan(layout, middle, &begin, &end);
        if (begin >= 0 && end <= dataLength) {
            fit = middle;
        } else {
            beyond = middle;
        }
    }
    return fit;
}

CPicturePlanes LocatePlanes(const CPlaneLayout& layout, const BYTE* buffer) {
    CPicturePlanes planes = {};
    for (int plane = 0; plane < layout.planes; ++plane) {
        planes.rows[plane] = buffer + layout.offset[plane];
        planes.pitch[plane] = static_cast<LONG>(layout.pitch[plane]);
    }
    planes.fieldChroma = layout.fieldChroma;
    return planes;
}
