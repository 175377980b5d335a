// The scalar references into YUY2: the bytes every vector path must give.
#include <cstring>

#include "bt601limited.h"
#include "toyuy2rows.h"

namespace {

// Packed 4:2:2: the source offsets of Y0, U, Y1 and V within a pixel pair.
void ReorderPairs(const BYTE* source, int y0, int u, int y1, int v, LONG begin, LONG end, BYTE* dest) {
    for (LONG x = begin; x < end; x += 2) {
        const BYTE* in = source + x * 2;
        BYTE* out = dest + x * 2;
        out[0] = in[y0];
        out[1] = in[u];
        out[2] = in[y1];
        out[3] = in[v];
    }
}

// 4:2:0: U and V of pixel pair x / 2 at u[x / 2 * step] and v[x / 2 * step].
void InterleavePlanes(const BYTE* luma, const BYTE* u, const BYTE* v, LONG step, LONG begin, LONG end, BYTE* dest) {
    for (LONG x = begin; x < end; x += 2) {
        BYTE* out = dest + x * 2;
        out[0] = luma[x];
        out[1] = u[x / 2 * step];
        out[2] = luma[x + 1];
        out[3] = v[x / 2 * step];
    }
}

// B G R in the first three of each pixel's bytes.
void ConvertRgb(const BYTE* source, LONG pixelBytes, LONG begin, LONG end, BYTE* dest) {
    for (LONG x = begin; x < end; x += 2) {
        const BYTE* first = source + x * pixelBytes;
        const BYTE* second = first + pixelBytes;
        BYTE* out = dest + x * 2;
        out[0] = bt601limited::LumaOf(first[2], first[1], first[0]);
        out[1] = bt601limited::CbOf(first[2] + second[2], first[1] + second[1], first[0] + second[0]);
        out[2] = bt601limited::LumaOf(second[2], second[1], second[0]);
        out[3] = bt601limited::CrOf(first[2] + second[2], first[1] + second[1], first[0] + second[0]);
    }
}

// V U Y A per pixel; the pair's chroma is the average of its two pixels'.
void ConvertAyuv(const BYTE* source, LONG begin, LONG end, BYTE* dest) {
    for (LONG x = begin; x < end; x += 2) {
        const BYTE* first = source + x * 4;
        const BYTE* second = first + 4;
        BYTE* out = dest + x * 2;
        out[0] = first[2];
        out[1] = static_cast<BYTE>((first[1] + second[1] + 1) >> 1);
        out[2] = second[2];
        out[3] = static_cast<BYTE>((first[0] + second[0] + 1) >> 1);
    }
}

// 16-bit little-endian samples: the high byte of each, the U V pair of pixel
// pair x / 2 at words x and x + 1 of the chroma row.
void TakeHighBytes(const BYTE* luma, const BYTE* chroma, LONG begin, LONG end, BYTE* dest) {
    for (LONG x = begin; x < end; x += 2) {
        BYTE* out = dest + x * 2;
        out[0] = luma[x * 2 + 1];
        out[1] = chroma[x * 2 + 1];
        out[2] = luma[x * 2 + 3];
        out[3] = chroma[x * 2 + 3];
    }
}

template <CPictureFormat format>
void ConvertRowScalar(const CSourceRow& row, LONG width, BYTE* dest) {
    ConvertPixelsScalar(format, row, 0, width, dest);
}

}  // namespace

void ConvertPixelsScalar(CPictureFormat format, const CSourceRow& row, LONG begin, LONG end, BYTE* dest) {
    if (end <= begin) return;
    switch (format) {
    case CPictureFormat::Yuy2:
        std::memcpy(dest + begin * 2, row.plane[0] + begin * 2, static_cast<size_t>(end - begin) * 2);
        return;
    case CPictureFormat::Uyvy:
        ReorderPairs(row.plane[0], 1, 0, 3, 2, begin, end, dest);
        return;
    case CPictureFormat::Yvyu:
        ReorderPairs(row.plane[0], 0, 3, 2, 1, begin, end, dest);
        return;
    case CPictureFormat::Nv12:
        InterleavePlanes(row.plane[0], row.plane[1], row.plane[1] + 1, 2, begin, end, dest);
        return;
    case CPictureFormat::I420:
    case CPictureFormat::Yv12:
        InterleavePlanes(row.plane[0], row.plane[1], row.plane[2], 1, begin, end, dest);
        return;
    case CPictureFormat::Rgb24:
        ConvertRgb(row.plane[0], 3, begin, end, dest);
        return;
    case CPictureFormat::Rgb32:
        ConvertRgb(row.plane[0], 4, begin, end, dest);
        return;
    case CPictureFormat::Ayuv:
        ConvertAyuv(row.plane[0], begin, end, dest);
        return;
    case CPictureFormat::P010:
    case CPictureFormat::P016:
        TakeHighBytes(row.plane[0], row.plane[1], begin, end, dest);
        return;
    }
}

const CToYuy2Rows& ScalarToYuy2Rows() {
    static const CToYuy2Rows rows = {ConvertRowScalar<CPictureFormat::Yuy2>,  ConvertRowScalar<CPictureFormat::Uyvy>,
                                     ConvertRowScalar<CPictureFormat::Yvyu>,  ConvertRowScalar<CPictureFormat::Nv12>,
                                     ConvertRowScalar<CPictureFormat::I420>,  ConvertRowScalar<CPictureFormat::Rgb24>,
                                     ConvertRowScalar<CPictureFormat::Rgb32>, ConvertRowScalar<CPictureFormat::Ayuv>,
                                     ConvertRowScalar<CPictureFormat::P010>};
    return rows;
}
