// The consumer's conversions out of YUY2 on every vector path this machine
// runs, against the scalar reference: odd and smallest sizes, padded rows on
// both sides, buffers that end at a guard page, the reference's colours and
// the planar formats' chroma rows.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fromyuy2.h"
#include "guardedbuffer.h"

namespace {

// The formats that the two sweeps over sizes run through; a format left out here is not compared
// across the paths or tried against the guard page. The names serve the failure messages.
const struct {
    CTargetFormat format;
    const char* name;
} kFormats[] = {
    {CTargetFormat::Bgra32, "BGRA32"}, {CTargetFormat::Bgr24, "BGR24"}, {CTargetFormat::Rgb24, "RGB24"},
    {CTargetFormat::Gray8, "GRAY8"},   {CTargetFormat::Nv12, "NV12"},   {CTargetFormat::I420, "I420"},
    {CTargetFormat::I422, "I422"},
};

// Scalar is listed too, because the guard page, colour and plane tests check it like the others.
// Only the first test passes over it, where it is the reference itself.
const struct {
    CSimdPath path;
    const char* name;
} kPaths[] = {
    {CSimdPath::Scalar, "scalar"}, {CSimdPath::Sse2, "SSE2"}, {CSimdPath::Ssse3, "SSSE3"}, {CSimdPath::Avx2, "AVX2"},
};

// Bytes a destination row of format needs at the least.
LONG LeastStride(CTargetFormat format, LONG width) {
    switch (format) {
    case CTargetFormat::Bgra32: return width * 4;
    case CTargetFormat::Bgr24:
    case CTargetFormat::Rgb24: return width * 3;
    // Chroma comes as one U and V byte for each pixel pair, so an odd width needs one byte more
    // than its luma: width 3 gives 4. I420 and I422 manage with the width itself, since their
    // chroma rows are half the stride, rounded up, apart.
    case CTargetFormat::Nv12: return (width + 1) / 2 * 2;
    default: return width;
    }
}

// One row of the target per picture row, no chroma plane.
bool IsPacked(CTargetFormat format) {
    return format != CTargetFormat::Nv12 && format != CTargetFormat::I420 && format != CTargetFormat::I422;
}

// Bytes of a YUY2 row without padding. Two pixels share four bytes, Y U Y V, and an odd last pixel
// still takes a whole pair: width 35 gives 18 pairs, 72 bytes.
LONG PairBytes(LONG width) { return (width + 1) / 2 * 4; }

void FillNoise(BYTE* data, size_t bytes, uint32_t seed) {
    for (size_t i = 0; i < bytes; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition, so a seed gives the same bytes on
        // each run. The top byte is taken because the low bits of such a generator repeat after
        // short periods.
        seed = seed * 1664525u + 1013904223u;
        data[i] = static_cast<BYTE>(seed >> 24);
    }
}

// The conversion on path into a buffer of exactly the bytes it needs, first
// filled with 0x5A so that bytes it leaves stand out.
std::vector<BYTE> Converted(CSimdPath path, CTargetFormat format, const CYuy2Picture& picture, LONG stride) {
    // EXPECT and not ASSERT, as ASSERT can only be used in a function that returns void.
    uint64_t bytes = 0;
    EXPECT_TRUE(ConvertedBytes(format, picture, stride, bytes));
    std::vector<BYTE> out(static_cast<size_t>(bytes), 0x5A);
    EXPECT_TRUE(ConvertYuy2PictureOn(path, format, picture, out.data(), stride, bytes));
    return out;
}

TEST(FrameConversion, EveryPathGivesTheReferenceBytes) {
    // Widths 15, 16 and 17, and 31 and 33, lie around 16 and 32 pixels. As 16 pixels are 32 bytes
    // of YUY2, one YMM or two XMM registers, rows end both on and off a register's edge.
    const struct {
        LONG width, height;
    } kSizes[] = {{1, 1}, {2, 2}, {3, 1}, {1, 3}, {15, 3}, {16, 2}, {17, 5}, {31, 4}, {33, 7}, {64, 3}, {97, 9}};
    uint32_t seed = 1;
    for (const auto& size : kSizes) {
        for (LONG sourcePadding : {0, 8}) {
            const LONG rowBytes = PairBytes(size.width) + sourcePadding;
            std::vector<BYTE> source(static_cast<size_t>(rowBytes) * size.height);
            // The noise covers the row padding as well, so a path that took padding for pixels
            // would differ from the reference. Each picture gets a seed of its own.
            FillNoise(source.data(), source.size(), seed++);
            const CYuy2Picture picture = {source.data(), size.width, size.height, rowBytes};
            for (const auto& f : kFormats) {
                // An odd padding puts successive rows at odd and even addresses in turn when the
                // least stride is even. The whole buffer is compared, so a path that writes into
                // the gap between rows shows up as well.
                for (LONG stridePadding : {0, 13}) {
                    const LONG stride = LeastStride(f.format, size.width) + stridePadding;
                    const std::vector<BYTE> reference = Converted(CSimdPath::Scalar, f.format, picture, stride);
                    // Needs more than one row, or the conversion would be compared with itself.
                    // Planar formats are left out because one-row results joined together would
                    // put each row's chroma between the luma rows, and I420 and NV12 would lose
                    // the averaging of row pairs.
                    if (sourcePadding == 0 && stridePadding == 0 && size.height > 1 && IsPacked(f.format)) {
                        // Rows end to end on both sides go as one long row:
                        // the bytes of a conversion row by row.
                        std::vector<BYTE> rowByRow;
                        for (LONG row = 0; row < size.height; ++row) {
                            const CYuy2Picture one = {source.data() + size_t(row) * rowBytes, size.width, 1, rowBytes};
                            const std::vector<BYTE> bytes = Converted(CSimdPath::Scalar, f.format, one, stride);
                            rowByRow.insert(rowByRow.end(), bytes.begin(), bytes.end());
                        }
                        EXPECT_EQ(rowByRow, reference) << f.name << " " << size.width << "x" << size.height;
                    }
                    for (const auto& p : kPaths) {
                        // A path that this processor or system cannot run is passed over without a
                        // failure, so a machine without AVX2 checks fewer paths.
                        if (p.path == CSimdPath::Scalar || !IsSimdPathAvailable(p.path)) continue;
                        EXPECT_EQ(Converted(p.path, f.format, picture, stride), reference)
                            << p.name << " " << f.name << " " << size.width << "x" << size.height << ", rows of "
                            << rowBytes << ", stride " << stride;
                    }
                }
            }
        }
    }
}

TEST(FrameConversion, ReadsAndWritesStayInsideBuffersEndingAtAGuardPage) {
    const struct {
        LONG width, height;
    } kSizes[] = {{1, 1}, {2, 2}, {17, 3}, {32, 2}, {33, 5}, {98, 3}, {130, 4}};
    for (const auto& size : kSizes) {
        const LONG rowBytes = PairBytes(size.width);
        // The rows have no padding, so the last pixel pair ends right at the guard page and a read
        // one byte past it faults. A wide load that overlaps the end is caught even if its extra
        // bytes are never used.
        CGuardedBuffer source(static_cast<size_t>(rowBytes) * size.height);
        ASSERT_NE(source.Data(), nullptr);
        source.FillPattern(static_cast<BYTE>(size.width));
        const CYuy2Picture picture = {source.Data(), size.width, size.height, rowBytes};
        for (const auto& f : kFormats) {
            const LONG stride = LeastStride(f.format, size.width);
            // Made once with the default kind of stores in an ordinary vector; both kinds of
            // stores and each path have to match it.
            const std::vector<BYTE> reference = Converted(CSimdPath::Scalar, f.format, picture, stride);
            // Streaming stores start on a register's bytes: the rows of
            // the wider sizes begin at several offsets from one, on 8 bytes
            // and off them.
            for (CStoreKind stores : {CStoreKind::Cached, CStoreKind::Streaming}) {
                for (const auto& p : kPaths) {
                    if (!IsSimdPathAvailable(p.path)) continue;
                    // A new buffer for each path, of exactly the reference's size, so that a store
                    // past the last byte faults and no bytes of an earlier path can hide a missing
                    // write.
                    CGuardedBuffer destination(reference.size());
                    ASSERT_NE(destination.Data(), nullptr);
                    // The same filler as in the reference, so bytes that a conversion leaves alone
                    // compare equal. NV12 at width 33 has a stride of 34, and the last byte of
                    // each luma row has to stay 0x5A.
                    std::fill(destination.Data(), destination.Data() + destination.Size(), BYTE(0x5A));
                    ASSERT_TRUE(ConvertYuy2PictureOn(p.path, f.format, picture, destination.Data(), stride,
                                                     destination.Size(), stores));
                    EXPECT_EQ(std::vector<BYTE>(destination.Data(), destination.Data() + destination.Size()),
                              reference)
                        << p.name << " " << f.name << " " << size.width << "x" << size.height
                        << (stores == CStoreKind::Streaming ? ", streaming stores" : "");
                }
            }
        }
    }
}

TEST(FrameConversion, LimitedRangeBt601GivesTheReferenceColours) {
    // The 75% bars and the range ends against the exact BT.601 values, one
    // pixel pair each in a row long enough for every path's whole steps.
    const struct {
        BYTE y, u, v;
        int r, g, b;
        // True for the greys at and beyond the range ends, which must come out as pure black or
        // white: Y 0 is clamped to 0 and Y 255 to 255. The bars have YUV values rounded to whole
        // numbers, so they are allowed to be off by 2.
        bool exact;
    } kColours[] = {
        {180, 128, 128, 191, 191, 191, false}, {162, 44, 142, 191, 191, 0, false}, {131, 156, 44, 0, 191, 191, false},
        {112, 72, 58, 0, 191, 0, false},       {84, 184, 198, 191, 0, 191, false}, {65, 100, 212, 191, 0, 0, false},
        {35, 212, 114, 0, 0, 191, false},      {16, 128, 128, 0, 0, 0, true},      {235, 128, 128, 255, 255, 255, true},
        {0, 128, 128, 0, 0, 0, true},          {255, 128, 128, 255, 255, 255, true},
    };
    // 32 pairs run through the 11 colours almost three times, so each colour stands at two or more
    // places in the row.
    constexpr LONG kPairs = 32;
    std::vector<BYTE> row(kPairs * 4);
    for (LONG i = 0; i < kPairs; ++i) {
        const auto& c = kColours[i % (sizeof kColours / sizeof kColours[0])];
        // Both pixels of a pair get the same luma, so the checks below find the colour of pixel x
        // at x / 2.
        const BYTE pair[4] = {c.y, c.u, c.y, c.v};
        std::copy(pair, pair + 4, row.begin() + i * 4);
    }
    const CYuy2Picture picture = {row.data(), kPairs * 2, 1, kPairs * 4};
    for (const auto& p : kPaths) {
        if (!IsSimdPathAvailable(p.path)) continue;
        const std::vector<BYTE> bgra = Converted(p.path, CTargetFormat::Bgra32, picture, kPairs * 8);
        // A bitmap's row, padded to 4 bytes and more: the padding stays.
        const std::vector<BYTE> bgr = Converted(p.path, CTargetFormat::Bgr24, picture, kPairs * 6 + 4);
        // 64 pixels take 192 bytes and the stride is 196, so the last 4 bytes belong to no pixel.
        EXPECT_EQ(std::vector<BYTE>(bgr.end() - 4, bgr.end()), std::vector<BYTE>(4, 0x5A)) << p.name;
        const std::vector<BYTE> rgb = Converted(p.path, CTargetFormat::Rgb24, picture, kPairs * 6);
        const std::vector<BYTE> gray = Converted(p.path, CTargetFormat::Gray8, picture, kPairs * 2);
        for (LONG x = 0; x < kPairs * 2; ++x) {
            const auto& c = kColours[(x / 2) % (sizeof kColours / sizeof kColours[0])];
            const int tolerance = c.exact ? 0 : 2;
            const std::string where = std::string(p.name) + " pixel " + std::to_string(x);
            // Only RGB24 is held against the table. BGR24 must then be its exact mirror and BGRA32
            // must repeat BGR24, so the tolerance cannot hide a difference between the formats.
            EXPECT_NEAR(rgb[x * 3], c.r, tolerance) << where;
            EXPECT_NEAR(rgb[x * 3 + 1], c.g, tolerance) << where;
            EXPECT_NEAR(rgb[x * 3 + 2], c.b, tolerance) << where;
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_EQ(bgr[x * 3 + channel], rgb[x * 3 + 2 - channel]) << where;
                EXPECT_EQ(bgra[x * 4 + channel], bgr[x * 3 + channel]) << where;
            }
            EXPECT_EQ(bgra[x * 4 + 3], 255) << where;
            // Grey is the luma byte as it stands, not stretched to full range: Y 16 stays 16
            // although its RGB is 0.
            EXPECT_EQ(gray[x], c.y) << where;
        }
    }
}

TEST(FrameConversion, PlanarChromaAveragesRowPairsAndAnOddLastRowKeepsItsOwn) {
    // Three rows of 35 pixels (18 pairs, the last used by half), rows padded
    // to 80 bytes; the chroma of rows 0 and 1 averages with halves rounded
    // up, row 2 stands alone. Destination rows of 41 bytes: I420's chroma
    // rows are 21 bytes apart.
    constexpr LONG kWidth = 35, kHeight = 3, kRowBytes = 80, kStride = 41, kPairs = 18;
    // The sums of rows 0 and 1 are odd, 23 for U and 45 for V, so rounding down instead of up
    // would show. Row 2 lies far from both, so mixing it into another row's average would show
    // too.
    const BYTE kU[kHeight] = {10, 13, 200};
    const BYTE kV[kHeight] = {20, 25, 7};
    // The pairs fill 72 of the 80 bytes. The padding keeps 0xEE, 238, which no pixel byte here
    // reaches: luma ends at 134 and chroma at 217.
    std::vector<BYTE> source(kRowBytes * kHeight, 0xEE);
    for (LONG row = 0; row < kHeight; ++row) {
        for (LONG i = 0; i < kPairs; ++i) {
            BYTE* pair = &source[row * kRowBytes + i * 4];
            // Luma runs from 16 to 34 in row 0, 66 to 84 in row 1 and 116 to 134 in row 2. The
            // ranges do not meet, so a sample taken from the wrong row cannot match.
            pair[0] = static_cast<BYTE>(16 + row * 50 + i);
            pair[1] = static_cast<BYTE>(kU[row] + i);
            pair[2] = static_cast<BYTE>(17 + row * 50 + i);
            pair[3] = static_cast<BYTE>(kV[row] + i);
        }
    }
    const CYuy2Picture picture = {source.data(), kWidth, kHeight, kRowBytes};
    for (const auto& p : kPaths) {
        if (!IsSimdPathAvailable(p.path)) continue;
        const std::vector<BYTE> nv12 = Converted(p.path, CTargetFormat::Nv12, picture, kStride);
        const std::vector<BYTE> i420 = Converted(p.path, CTargetFormat::I420, picture, kStride);
        // Three luma rows need two chroma rows: 123 + 82 = 205 bytes for NV12 and 123 + 84 = 207
        // for I420. ASSERT stops here on a wrong size, since the checks below index into the
        // buffers.
        ASSERT_EQ(nv12.size(), size_t(kStride * kHeight + kStride * 2)) << p.name;
        ASSERT_EQ(i420.size(), size_t(kStride * kHeight + 2 * 21 * 2)) << p.name;
        for (LONG row = 0; row < kHeight; ++row) {
            for (LONG x = 0; x < kStride; ++x) {
                // Luma is at the even bytes of the source. The last pair holds a luma byte for a
                // pixel 35 outside the picture; it must not be copied, so bytes 35 to 40 of each
                // row keep the filler.
                const BYTE expected =
                    x < kWidth ? source[row * kRowBytes + x * 2] : static_cast<BYTE>(0x5A);
                EXPECT_EQ(nv12[row * kStride + x], expected) << p.name << " NV12 Y " << row << "," << x;
                EXPECT_EQ(i420[row * kStride + x], expected) << p.name << " I420 Y " << row << "," << x;
            }
        }
        const BYTE* const uv = nv12.data() + kStride * kHeight;
        const BYTE* const u = i420.data() + kStride * kHeight;
        const BYTE* const v = u + 21 * 2;
        for (LONG k = 0; k < 2; ++k) {
            // Row 0 of the chroma gives U (10 + 13 + 1) / 2 = 12 and V (20 + 25 + 1) / 2 = 23.
            // Adding i to both source rows raises their average by i, which is why the checks add
            // it afterwards.
            const BYTE expectedU = k == 0 ? BYTE((kU[0] + kU[1] + 1) / 2) : kU[2];
            const BYTE expectedV = k == 0 ? BYTE((kV[0] + kV[1] + 1) / 2) : kV[2];
            for (LONG i = 0; i < kPairs; ++i) {
                const std::string where = std::string(p.name) + " chroma row " + std::to_string(k) + " pair " +
                                          std::to_string(i);
                EXPECT_EQ(uv[k * kStride + 2 * i], expectedU + i) << where;
                EXPECT_EQ(uv[k * kStride + 2 * i + 1], expectedV + i) << where;
                EXPECT_EQ(u[k * 21 + i], expectedU + i) << where;
                EXPECT_EQ(v[k * 21 + i], expectedV + i) << where;
            }
            // NV12 uses 36 of its 41 chroma bytes, and the other 5 stay untouched.
            for (LONG x = 2 * kPairs; x < kStride; ++x) EXPECT_EQ(uv[k * kStride + x], 0x5A) << p.name;
            // An I420 chroma row holds 18 samples in 21 bytes, so the last 3 keep the filler.
            for (LONG x = kPairs; x < 21; ++x) {
                EXPECT_EQ(u[k * 21 + x], 0x5A) << p.name;
                EXPECT_EQ(v[k * 21 + x], 0x5A) << p.name;
            }
        }
    }
}

TEST(FrameConversion, PlanarFourTwoTwoIsTheFramesBytesDeInterleaved) {
    // Noise rows of 35 pixels (18 pairs, the last used by half) padded to 80
    // bytes, into rows of 41 bytes: chroma rows 21 bytes apart, one for each
    // frame row, with no byte of one row in another's.
    constexpr LONG kWidth = 35, kHeight = 5, kRowBytes = 80, kStride = 41, kPairs = 18, kChromaStride = 21;
    std::vector<BYTE> source(kRowBytes * kHeight);
    // Noise suits this format because its bytes are only moved, not averaged, so the expected
    // values can be read straight from the source.
    FillNoise(source.data(), source.size(), 422);
    const CYuy2Picture picture = {source.data(), kWidth, kHeight, kRowBytes};
    for (const auto& p : kPaths) {
        if (!IsSimdPathAvailable(p.path)) continue;
        const std::vector<BYTE> planes = Converted(p.path, CTargetFormat::I422, picture, kStride);
        // 205 bytes of luma and two planes of 5 rows by 21 bytes make 415. Chroma has as many rows
        // as the picture, so the odd height needs no special last row.
        ASSERT_EQ(planes.size(), size_t(kStride * kHeight + 2 * kChromaStride * kHeight)) << p.name;
        const BYTE* const u = planes.data() + kStride * kHeight;
        const BYTE* const v = u + kChromaStride * kHeight;
        for (LONG row = 0; row < kHeight; ++row) {
            const BYTE* const yuy2 = &source[row * kRowBytes];
            const std::string where = std::string(p.name) + " row " + std::to_string(row);
            for (LONG x = 0; x < kStride; ++x) {
                EXPECT_EQ(planes[row * kStride + x], x < kWidth ? yuy2[2 * x] : 0x5A) << where << " Y " << x;
            }
            // U is byte 1 and V byte 3 of each four. Pair 17 is only half inside the picture but
            // still gives its chroma, from bytes 69 and 71; positions 18 to 20 keep the filler.
            for (LONG i = 0; i < kChromaStride; ++i) {
                EXPECT_EQ(u[row * kChromaStride + i], i < kPairs ? yuy2[4 * i + 1] : 0x5A) << where << " U " << i;
                EXPECT_EQ(v[row * kChromaStride + i], i < kPairs ? yuy2[4 * i + 3] : 0x5A) << where << " V " << i;
            }
        }
    }
}

}  // namespace
