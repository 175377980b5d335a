// Picks the row kernel for a path from its table and walks the picture's rows
// with it.
#include "toyuy2.h"

#include <cstddef>

#include "rowlayout.h"
#include "toyuy2rows.h"

namespace {

// The kernels of path with the stores given; a path without streaming
// stores has one table for both.
const CToYuy2Rows& RowsOn(CSimdPath path, CStoreKind stores) {
    switch (path) {
    case CSimdPath::Scalar: return ScalarToYuy2Rows();
    case CSimdPath::Sse2: return Sse2ToYuy2Rows();
    case CSimdPath::Ssse3: return Ssse3ToYuy2Rows();
    case CSimdPath::Avx2: return stores == CStoreKind::Streaming ? Avx2StreamingToYuy2Rows() : Avx2ToYuy2Rows();
    }
    return ScalarToYuy2Rows();
}

ConvertRowFunction KernelOf(const CToYuy2Rows& rows, CPictureFormat format) {
    switch (format) {
    case CPictureFormat::Yuy2: return rows.yuy2;
    case CPictureFormat::Uyvy: return rows.uyvy;
    case CPictureFormat::Yvyu: return rows.yvyu;
    case CPictureFormat::Nv12: return rows.nv12;
    case CPictureFormat::I420:
    case CPictureFormat::Yv12: return rows.i420;
    case CPictureFormat::Rgb24: return rows.rgb24;
    case CPictureFormat::Rgb32: return rows.rgb32;
    case CPictureFormat::Ayuv: return rows.ayuv;
    case CPictureFormat::P010:
    case CPictureFormat::P016: return rows.p010;
    }
    return nullptr;
}

// The planes a format's rows lie in; a 4:2:0 picture's chroma planes have a
// row for every two picture rows.
int PlaneCountOf(CPictureFormat format) {
    switch (format) {
    case CPictureFormat::Nv12:
    case CPictureFormat::P010:
    case CPictureFormat::P016: return 2;
    case CPictureFormat::I420:
    case CPictureFormat::Yv12: return 3;
    default: return 1;
    }
}

// The chroma row of a 4:2:0 picture's row.
LONG ChromaRowOf(const CPicturePlanes& source, LONG row) {
    return source.fieldChroma ? (row >> 2) * 2 + (row & 1) : row / 2;
}

const BYTE* RowOf(const CPicturePlanes& source, int plane, LONG row) {
    return source.rows[plane] + static_cast<std::ptrdiff_t>(row) * source.pitch[plane];
}

// Rows go in the order they lie in memory, which the processor's prefetching
// follows: a bottom-up picture from its last row up.
void ConvertRows(ConvertRowFunction convertRow, int planes, const CPicturePlanes& source, LONG width, LONG rows,
                 BYTE* dest, LONG destPitch) {
    const bool bottomUp = source.pitch[0] < 0;
    for (LONG step = 0; step < rows; ++step) {
        const LONG row = bottomUp ? rows - 1 - step : step;
        CSourceRow sourceRow = {{RowOf(source, 0, row), nullptr, nullptr}};
        for (int plane = 1; plane < planes; ++plane) {
            sourceRow.plane[plane] = RowOf(source, plane, ChromaRowOf(source, row));
        }
        convertRow(sourceRow, width, dest + static_cast<std::ptrdiff_t>(row) * destPitch);
    }
}

// The conversion's footprint (StoreKindFor): the YUY2 rows and every source
// plane's.
uint64_t FootprintOf(CPictureFormat format, const CPicturePlanes& source, LONG rows, LONG destPitch) {
    uint64_t bytes = SpanOfRows(rows, destPitch) + SpanOfRows(rows, source.pitch[0]);
    for (int plane = 1; plane < PlaneCountOf(format); ++plane) {
        bytes += SpanOfRows((rows + 1) / 2, source.pitch[plane]);
    }
    return bytes;
}

}  // namespace

void ConvertPictureToYuy2(CPictureFormat format, const CPicturePlanes& source, LONG width, LONG rows,
                          BYTE* dest, LONG destPitch) {
    ConvertPictureToYuy2On(BestSimdPath(), format, source, width, rows, dest, destPitch,
                           StoreKindFor(FootprintOf(format, source, rows, destPitch)));
}

void ConvertPictureToYuy2On(CSimdPath path, CPictureFormat format, const CPicturePlanes& source, LONG width,
                            LONG rows, BYTE* dest, LONG destPitch, CStoreKind stores) {
    const ConvertRowFunction convertRow = KernelOf(RowsOn(path, stores), format);
    const int planes = PlaneCountOf(format);
    // A planar picture's rows go one by one, two of them to each chroma row.
    LONG pixels = 0;
    if (planes == 1 && OneLongRow(width, rows, source.pitch[0], PackedPixelBytes(format), destPitch, 2, pixels)) {
        convertRow({{source.rows[0], nullptr, nullptr}}, pixels, dest);
    } else {
        ConvertRows(convertRow, planes, source, width, rows, dest, destPitch);
    }
    if (stores == CStoreKind::Streaming) FenceStreamingStores();
}

