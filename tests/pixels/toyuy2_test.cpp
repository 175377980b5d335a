#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "guardedbuffer.h"
#include "toyuy2.h"

namespace {

const char* NameOf(CPictureFormat format) {
    switch (format) {
    case CPictureFormat::Yuy2: return "YUY2";
    case CPictureFormat::Uyvy: return "UYVY";
    case CPictureFormat::Yvyu: return "YVYU";
    case CPictureFormat::Nv12: return "NV12";
    case CPictureFormat::I420: return "I420";
    case CPictureFormat::Yv12: return "YV12";
    case CPictureFormat::Rgb24: return "RGB24";
    case CPictureFormat::Rgb32: return "RGB32";
    case CPictureFormat::Ayuv: return "AYUV";
    case CPictureFormat::P010: return "P010";
    case CPictureFormat::P016: return "P016";
    }
    return "?";
}

const char* NameOf(CSimdPath path) {
    switch (path) {
    case CSimdPath::Scalar: return "scalar";
    case CSimdPath::Sse2: return "SSE2";
    case CSimdPath::Ssse3: return "SSSE3";
    case CSimdPath::Avx2: return "AVX2";
    }
    return "?";
}

bool IsPlanar(CPictureFormat format) {
    return format == CPictureFormat::Nv12 || format == CPictureFormat::I420 || format == CPictureFormat::Yv12 ||
           format == CPictureFormat::P010 || format == CPictureFormat::P016;
}

// The planes a format lies in, and the bytes of a plane's row that a picture
// width pixels wide reads.
int PlanesOf(CPictureFormat format) {
    if (format == CPictureFormat::I420 || format == CPictureFormat::Yv12) return 3;
    return IsPlanar(format) ? 2 : 1;
}

LONG RowBytesOf(CPictureFormat format, int plane, LONG width) {
    switch (format) {
    case CPictureFormat::Nv12: return width;
    case CPictureFormat::I420:
    case CPictureFormat::Yv12: return plane == 0 ? width : width / 2;
    case CPictureFormat::P010:
    case CPictureFormat::P016: return width * 2;
    case CPictureFormat::Rgb24: return width * 3;
    case CPictureFormat::Rgb32:
    case CPictureFormat::Ayuv: return width * 4;
    default: return width * 2;
    }
}

// The consumers' YUY2 to RGB matrix, BT.601 limited range with 8 fractional
// bits; false where a channel falls outside 0-255 and would be clipped.
bool RgbOf(int y, int u, int v, BYTE* bgr) {
    const int c = 298 * (y - 16) + 128;
    const int channels[3] = {c + 516 * (u - 128), c - 100 * (u - 128) - 208 * (v - 128), c + 409 * (v - 128)};
    for (int i = 0; i < 3; ++i) {
        if (channels[i] < 0 || channels[i] >= 256 * 256) return false;
        bgr[i] = static_cast<BYTE>(channels[i] >> 8);
    }
    return true;
}

// One top-down row of RGB pixels converted with the scalar path.
std::vector<BYTE> ScalarYuy2OfRgb(CPictureFormat format, const std::vector<BYTE>& pixels, LONG width) {
    std::vector<BYTE> yuy2(static_cast<size_t>(width) * 2);
    const CPicturePlanes planes = {{pixels.data(), nullptr, nullptr}, {RowBytesOf(format, 0, width), 0, 0}};
    ConvertPictureToYuy2On(CSimdPath::Scalar, format, planes, width, 1, yuy2.data(), width * 2);
    return yuy2;
}

// RGB pixels in the given byte layout from red, green, blue triples.
std::vector<BYTE> RgbPixels(CPictureFormat format, const std::vector<std::vector<int>>& colours) {
    std::vector<BYTE> pixels;
    for (const std::vector<int>& rgb : colours) {
        pixels.insert(pixels.end(), {static_cast<BYTE>(rgb[2]), static_cast<BYTE>(rgb[1]), static_cast<BYTE>(rgb[0])});
        if (format == CPictureFormat::Rgb32) pixels.push_back(0xA5);
    }
    return pixels;
}

TEST(Yuy2Conversion, RgbTakesBt601LimitedRangeValues) {
    // 100% black and white, 75% colour bars, and a pair of two colours whose
    // chroma is that of their average; each expected value as the real BT.601
    // matrix gives it, which the reference meets to within less than 1.
    struct Pair {
        const char* name;
        std::vector<int> first, second;
        double y0, y1, u, v;
    };
    const Pair pairs[] = {
        {"black", {0, 0, 0}, {0, 0, 0}, 16, 16, 128, 128},
        {"white", {255, 255, 255}, {255, 255, 255}, 235, 235, 128, 128},
        {"75% white", {191, 191, 191}, {191, 191, 191}, 180.04, 180.04, 128, 128},
        {"75% yellow", {191, 191, 0}, {191, 191, 0}, 161.34, 161.34, 44.11, 141.64},
        {"75% cyan", {0, 191, 191}, {0, 191, 191}, 130.99, 130.99, 156.31, 44.11},
        {"75% green", {0, 191, 0}, {0, 191, 0}, 112.29, 112.29, 72.42, 57.75},
        {"75% magenta", {191, 0, 191}, {191, 0, 191}, 83.75, 83.75, 183.58, 198.25},
        {"75% red", {191, 0, 0}, {191, 0, 0}, 65.05, 65.05, 99.69, 211.89},
        {"75% blue", {0, 0, 191}, {0, 0, 191}, 34.70, 34.70, 211.89, 114.36},
        {"red then blue", {255, 0, 0}, {0, 0, 255}, 81.48, 40.97, 165.14, 174.86},
    };
    for (CPictureFormat format : {CPictureFormat::Rgb24, CPictureFormat::Rgb32}) {
        std::vector<std::vector<int>> colours;
        for (const Pair& pair : pairs) colours.insert(colours.end(), {pair.first, pair.second});
        const LONG width = static_cast<LONG>(colours.size());
        const std::vector<BYTE> yuy2 = ScalarYuy2OfRgb(format, RgbPixels(format, colours), width);
        for (size_t i = 0; i < std::size(pairs); ++i) {
            const Pair& pair = pairs[i];
            const BYTE* got = &yuy2[i * 4];
            const std::string what = std::string(NameOf(format)) + " " + pair.name;
            EXPECT_LT(std::fabs(got[0] - pair.y0), 1.0) << what << ": Y0 " << int(got[0]);
            EXPECT_LT(std::fabs(got[1] - pair.u), 1.0) << what << ": U " << int(got[1]);
            EXPECT_LT(std::fabs(got[2] - pair.y1), 1.0) << what << ": Y1 " << int(got[2]);
            EXPECT_LT(std::fabs(got[3] - pair.v), 1.0) << what << ": V " << int(got[3]);
        }
    }
}

TEST(Yuy2Conversion, PackedAndPlanarFormatsTakeTheirBytesToYuy2Order) {
    // Each source byte names the YUY2 byte it becomes: Y0 = 1, U = 2, Y1 = 3,
    // V = 4 in the first pair, 5-8 in the second; row 1 of a 4:2:0 picture
    // takes the chroma of row 0 (its own luma being 11, 13, 15, 17).
    const std::vector<BYTE> packedRow = {1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        CPictureFormat format;
        std::vector<BYTE> row;
    } packed[] = {
        {CPictureFormat::Yuy2, {1, 2, 3, 4, 5, 6, 7, 8}},
        {CPictureFormat::Uyvy, {2, 1, 4, 3, 6, 5, 8, 7}},
        {CPictureFormat::Yvyu, {1, 4, 3, 2, 5, 8, 7, 6}},
    };
    for (const auto& c : packed) {
        BYTE out[8] = {};
        const CPicturePlanes planes = {{c.row.data(), nullptr, nullptr}, {8, 0, 0}};
        ConvertPictureToYuy2On(CSimdPath::Scalar, c.format, planes, 4, 1, out, 8);
        EXPECT_EQ(std::vector<BYTE>(out, out + 8), packedRow) << NameOf(c.format);
    }
    const BYTE luma[] = {1, 3, 5, 7, 11, 13, 15, 17};
    const BYTE uv[] = {2, 4, 6, 8};
    const BYTE u[] = {2, 6}, v[] = {4, 8};
    const std::vector<BYTE> expected = {1, 2, 3, 4, 5, 6, 7, 8, 11, 2, 13, 4, 15, 6, 17, 8};
    const struct {
        CPictureFormat format;
        CPicturePlanes planes;
    } planar[] = {
        {CPictureFormat::Nv12, {{luma, uv, nullptr}, {4, 4, 0}}},
        {CPictureFormat::I420, {{luma, u, v}, {4, 2, 2}}},
        {CPictureFormat::Yv12, {{luma, u, v}, {4, 2, 2}}},
    };
    for (const auto& c : planar) {
        BYTE out[16] = {};
        ConvertPictureToYuy2On(CSimdPath::Scalar, c.format, c.planes, 4, 2, out, 8);
        EXPECT_EQ(std::vector<BYTE>(out, out + 16), expected) << NameOf(c.format);
    }
    // AYUV: V U Y A per pixel, the pair's chroma their average rounded up.
    const BYTE ayuv[] = {9, 20, 1, 0xFF, 10, 21, 3, 0xFF, 40, 100, 5, 0, 40, 101, 7, 0};
    BYTE out[8] = {};
    ConvertPictureToYuy2On(CSimdPath::Scalar, CPictureFormat::Ayuv, {{ayuv}, {16}}, 4, 1, out, 8);
    EXPECT_EQ(std::vector<BYTE>(out, out + 8), (std::vector<BYTE>{1, 21, 3, 10, 5, 101, 7, 40})) << "AYUV";
    // P010 and P016: the high byte of each little-endian sample, laid as NV12.
    const BYTE luma16[] = {0xC0, 1, 0, 3, 0x40, 5, 0xFF, 7, 0, 11, 0, 13, 0, 15, 0, 17};
    const BYTE uv16[] = {0xC0, 2, 0xC0, 4, 0, 6, 0, 8};
    for (CPictureFormat format : {CPictureFormat::P010, CPictureFormat::P016}) {
        BYTE wide[16] = {};
        ConvertPictureToYuy2On(CSimdPath::Scalar, format, {{luma16, uv16}, {8, 8}}, 4, 2, wide, 8);
        EXPECT_EQ(std::vector<BYTE>(wide, wide + 16), expected) << NameOf(format);
    }
}

TEST(Yuy2Conversion, InterlacedPictureRowsTakeTheChromaOfTheirOwnField) {
    // Eight rows, two fields; chroma row c holds the value c in every byte.
    const LONG width = 4, rows = 8;
    std::vector<BYTE> luma(width * rows, 0x80), uv(width * rows / 2);
    for (size_t at = 0; at < uv.size(); ++at) uv[at] = static_cast<BYTE>(at / width);
    CPicturePlanes planes = {{luma.data(), uv.data()}, {width, width}};
    planes.fieldChroma = true;
    const LONG expected[rows] = {0, 1, 0, 1, 2, 3, 2, 3};
    for (CSimdPath path : {CSimdPath::Scalar, CSimdPath::Sse2, CSimdPath::Ssse3, CSimdPath::Avx2}) {
        if (!IsSimdPathAvailable(path)) continue;
        std::vector<BYTE> out(width * 2 * rows);
        ConvertPictureToYuy2On(path, CPictureFormat::Nv12, planes, width, rows, out.data(), width * 2);
        for (LONG row = 0; row < rows; ++row) {
            EXPECT_EQ(out[row * width * 2 + 1], expected[row]) << "row " << row << " on " << NameOf(path);
        }
    }
}

TEST(Yuy2Conversion, Yuy2ThroughRgbAndBackMovesNoByteByMoreThanOne) {
    // Every pixel pair whose RGB the consumers' matrix gives unclipped, on a
    // grid of Y0, Y1, U and V, through RGB and back on every path.
    std::vector<BYTE> yuy2, bgr;
    for (int y0 = 16; y0 <= 235; y0 += 9)
        for (int y1 = 16; y1 <= 235; y1 += 13)
            for (int u = 16; u <= 240; u += 4)
                for (int v = 16; v <= 240; v += 4) {
                    BYTE first[3], second[3];
                    if (!RgbOf(y0, u, v, first) || !RgbOf(y1, u, v, second)) continue;
                    yuy2.insert(yuy2.end(), {BYTE(y0), BYTE(u), BYTE(y1), BYTE(v)});
                    bgr.insert(bgr.end(), first, first + 3);
                    bgr.insert(bgr.end(), second, second + 3);
                }
    const LONG width = static_cast<LONG>(yuy2.size() / 2);
    ASSERT_GT(width, 10000);
    std::vector<BYTE> bgrx;
    for (size_t i = 0; i < bgr.size(); i += 3) bgrx.insert(bgrx.end(), {bgr[i], bgr[i + 1], bgr[i + 2], 0xFF});
    for (CPictureFormat format : {CPictureFormat::Rgb24, CPictureFormat::Rgb32}) {
        const std::vector<BYTE>& pixels = format == CPictureFormat::Rgb24 ? bgr : bgrx;
        const CPicturePlanes planes = {{pixels.data(), nullptr, nullptr}, {RowBytesOf(format, 0, width), 0, 0}};
        for (CSimdPath path : {CSimdPath::Scalar, CSimdPath::Sse2, CSimdPath::Ssse3, CSimdPath::Avx2}) {
            if (!IsSimdPathAvailable(path)) continue;
            std::vector<BYTE> back(yuy2.size());
            ConvertPictureToYuy2On(path, format, planes, width, 1, back.data(), width * 2);
            int worst = 0;
            size_t worstAt = 0;
            for (size_t i = 0; i < yuy2.size(); ++i) {
                const int moved = std::abs(int(back[i]) - int(yuy2[i]));
                if (moved > worst) worst = moved, worstAt = i;
            }
            EXPECT_LE(worst, 1) << NameOf(format) << " on " << NameOf(path) << ": byte " << worstAt << " of its pair was "
                                << int(yuy2[worstAt]) << ", came back " << int(back[worstAt]);
        }
    }
}

// A source picture with each plane in a buffer of its own whose last byte
// lies against a guard page.
class CGuardedPicture {
public:
    CGuardedPicture(CPictureFormat format, LONG width, LONG rows, LONG padding, bool bottomUp) {
        for (int plane = 0; plane < PlanesOf(format); ++plane) {
            const LONG rowBytes = RowBytesOf(format, plane, width);
            const LONG planeRows = plane == 0 ? rows : (rows + 1) / 2;
            const LONG pitch = rowBytes + padding;
            m_buffers[plane] = std::make_unique<CGuardedBuffer>(static_cast<size_t>(planeRows - 1) * pitch + rowBytes);
            m_buffers[plane]->FillPattern(static_cast<BYTE>(0x31 * (plane + 1)));
            m_planes.rows[plane] = m_buffers[plane]->Data() + (bottomUp ? static_cast<size_t>(planeRows - 1) * pitch : 0);
            m_planes.pitch[plane] = bottomUp ? -pitch : pitch;
        }
    }
    const CPicturePlanes& Planes() const { return m_planes; }

private:
    std::unique_ptr<CGuardedBuffer> m_buffers[3];
    CPicturePlanes m_planes = {};
};

class Yuy2ConversionPaths : public testing::TestWithParam<CPictureFormat> {};

TEST_P(Yuy2ConversionPaths, EveryPathGivesTheScalarBytesInsideThePicture) {
    const CPictureFormat format = GetParam();
    const bool planar = IsPlanar(format);
    const bool rgb = format == CPictureFormat::Rgb24 || format == CPictureFormat::Rgb32;
    struct Size {
        LONG width, rows;
    };
    // The smallest pictures, widths either side of the vector widths and not
    // multiples of 32 or 64, odd heights (a 4:2:0 frame cut short of its
    // rows ends on half a chroma row).
    const Size sizes[] = {{2, 2}, {20, 20}, {2, 1}, {6, 3}, {14, 5}, {18, 2}, {34, 7}, {62, 3}, {64, 2},
                          {66, 4}, {98, 9}, {126, 2}, {130, 3}, {254, 5}, {1922, 3}};
    int checked = 0;
    for (const Size& size : sizes) {
        for (LONG padding : {0, 5}) {
            // The second pass of a 4:2:0 picture is interlaced: row order
            // stands for RGB's bottom-up pass, field chroma for 4:2:0's.
            for (bool second : {false, true}) {
                const bool bottomUp = second && rgb;
                const bool interlaced = second && planar;
                if (second && !bottomUp && !(interlaced && size.rows % 4 == 0)) continue;
                const CGuardedPicture picture(format, size.width, size.rows, padding, bottomUp);
                CPicturePlanes planes = picture.Planes();
                planes.fieldChroma = interlaced;
                const LONG destPitch = size.width * 2 + (padding ? 6 : 0);
                const size_t destSize = static_cast<size_t>(size.rows - 1) * destPitch + size.width * 2;
                CGuardedBuffer reference(destSize);
                reference.FillPattern(0x5A);
                const std::vector<BYTE> untouched(reference.Data(), reference.Data() + destSize);
                ConvertPictureToYuy2On(CSimdPath::Scalar, format, planes, size.width, size.rows, reference.Data(),
                                       destPitch);
                const std::string what = std::string(NameOf(format)) + " " + std::to_string(size.width) + " x " +
                                         std::to_string(size.rows) + ", padding " + std::to_string(padding) +
                                         (bottomUp ? ", bottom-up" : "") + (interlaced ? ", interlaced" : "");
                if (!planar && !bottomUp && padding == 0) {
                    // Rows end to end on both sides go as one long row: the
                    // bytes of a conversion row by row.
                    std::vector<BYTE> rowByRow(destSize);
                    CPicturePlanes row = picture.Planes();
                    for (LONG r = 0; r < size.rows; ++r, row.rows[0] += row.pitch[0])
                        ConvertPictureToYuy2On(CSimdPath::Scalar, format, row, size.width, 1,
                                               rowByRow.data() + static_cast<size_t>(r) * destPitch, destPitch);
                    EXPECT_EQ(std::memcmp(rowByRow.data(), reference.Data(), destSize), 0) << what << ": one long row";
                }
                for (LONG row = 0; row + 1 < size.rows; ++row) {
                    const size_t gap = static_cast<size_t>(row) * destPitch + size.width * 2;
                    EXPECT_EQ(std::memcmp(reference.Data() + gap, untouched.data() + gap, destPitch - size.width * 2), 0)
                        << what << ": scalar wrote past row " << row;
                }
                // Streaming stores lay their blocks on 32 bytes of each row;
                // the guarded destinations start at many offsets, and the
                // padded rows alternate between pairs on 4 bytes and off them.
                for (CStoreKind stores : {CStoreKind::Cached, CStoreKind::Streaming}) {
                    for (CSimdPath path : {CSimdPath::Sse2, CSimdPath::Ssse3, CSimdPath::Avx2}) {
                        if (!IsSimdPathAvailable(path)) continue;
                        CGuardedBuffer dest(destSize);
                        dest.FillPattern(0x5A);
                        ConvertPictureToYuy2On(path, format, planes, size.width, size.rows, dest.Data(), destPitch,
                                               stores);
                        EXPECT_EQ(std::memcmp(dest.Data(), reference.Data(), destSize), 0)
                            << what << " on " << NameOf(path)
                            << (stores == CStoreKind::Streaming ? ", streaming stores" : "");
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 0) << "no vector path on this machine";
}

INSTANTIATE_TEST_SUITE_P(Formats, Yuy2ConversionPaths,
                         testing::Values(CPictureFormat::Yuy2, CPictureFormat::Uyvy, CPictureFormat::Yvyu,
                                         CPictureFormat::Nv12, CPictureFormat::I420, CPictureFormat::Yv12,
                                         CPictureFormat::Rgb24, CPictureFormat::Rgb32, CPictureFormat::Ayuv,
                                         CPictureFormat::P010, CPictureFormat::P016),
                         [](const testing::TestParamInfo<CPictureFormat>& info) { return NameOf(info.param); });

}  // namespace
