#include <gtest/gtest.h>

#include <climits>

#include "framegeometry.h"

namespace {

VIDEOINFOHEADER Format(WORD bits, LONG width, LONG height, RECT target = RECT{0, 0, 0, 0}) {
    VIDEOINFOHEADER format = {};
    format.rcTarget = target;
    format.bmiHeader.biBitCount = bits;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;
    return format;
}

TEST(FrameGeometry, RowBytesFollowBitCountAndAlignToFourForWholeBytes) {
    struct Case {
        WORD bits;
        LONG width;
        LONG rowBytes;
    };
    // Whole bytes per pixel align to four: 21 * 3 = 63 becomes 64. With 12 bits the row counts 12
    // / 8 = 1 byte per pixel, hence 640.
    const Case cases[] = {{16, 640, 1280}, {16, 21, 44}, {24, 21, 64}, {32, 21, 84},
                          {8, 21, 24},     {12, 640, 640}, {0, 33, 33}};
    for (const Case& c : cases) {
        EXPECT_EQ(ComputeFrameGeometry(Format(c.bits, c.width, 20)).rowBytes, c.rowBytes)
            << c.bits << " bits, width " << c.width;
    }
}

TEST(FrameGeometry, SizeAndStartFollowTargetRectangleOrWholePicture) {
    struct Case {
        const char* what;
        VIDEOINFOHEADER format;
        LONG width, height, rowBytes;
        LONGLONG start;
    };
    // The start is top * row pitch + left * bits / 8. For {8, 1, 168, 121} that is 1 * 640 + 8 *
    // 16 / 8 = 656. For width -21 the row is -42 bytes, which aligns upward to -40.
    const Case cases[] = {
        {"all-zero target", Format(16, 640, 480), 640, 480, 1280, 0},
        {"negative height is the same picture", Format(16, 640, -480), 640, 480, 1280, 0},
        {"right <= left counts as empty", Format(16, 640, 480, {10, 0, 10, 100}), 640, 480, 1280, 0},
        {"bottom <= top counts as empty", Format(16, 640, 480, {0, 50, 100, 50}), 640, 480, 1280, 0},
        {"target inside the picture", Format(16, 320, 240, {8, 1, 168, 121}), 160, 120, 640, 656},
        {"12 bits, left 3: 36 / 8 truncated", Format(12, 640, 480, {3, 0, 10, 10}), 7, 10, 640, 4},
        {"12 bits, left 5: 60 / 8 truncated", Format(12, 640, 480, {5, 0, 10, 10}), 5, 10, 640, 7},
        {"negative left truncates toward zero", Format(12, 640, 480, {-3, 0, 10, 10}), 13, 10, 640, -4},
        {"top row moves by the whole row pitch", Format(16, 21, 20, {0, 2, 21, 20}), 21, 18, 44, 88},
        {"0 bits: rowBytes is biWidth unaligned", Format(0, 33, 10), 33, 10, 33, 0},
        {"negative width keeps its sign in rowBytes", Format(16, -21, 20), -21, 20, -40, 0},
        {"overflowing row bytes wrap instead of trapping", Format(32, 0x40000000, 2), 0x40000000, 2, 0, 0},
        {"most negative height wraps", Format(16, 20, INT_MIN), 20, INT_MIN, 40, 0},
    };
    for (const Case& c : cases) {
        const FrameGeometry geometry = ComputeFrameGeometry(c.format);
        EXPECT_EQ(geometry.width, c.width) << c.what;
        EXPECT_EQ(geometry.height, c.height) << c.what;
        EXPECT_EQ(geometry.rowBytes, c.rowBytes) << c.what;
        EXPECT_EQ(SourceStartOffset(c.format), c.start) << c.what;
    }
}

TEST(FrameGeometry, LocateSourceStartPointsIntoTheBuffer) {
    BYTE buffer[1024] = {};
    EXPECT_EQ(LocateSourceStart(Format(16, 320, 240, {8, 1, 168, 121}), buffer), buffer + 656);
    EXPECT_EQ(LocateSourceStart(Format(16, 320, 240), buffer), buffer);
}

// The layout the consumer expects of a format's frames is the sink's rule.
TEST(FrameLayout, RowsAndSizeFollowTheSinksRule) {
    const struct {
        WORD bits;
        LONG width, height;
        RECT target;
        LONG expectWidth, expectHeight, expectRowBytes;
    } cases[] = {
        {16, 640, 480, {}, 640, 480, 1280},
        {16, 21, 20, {}, 21, 20, 44},
        {24, 21, 20, {}, 21, 20, 64},
        {32, 21, 20, {}, 21, 20, 84},
        {8, 21, 20, {}, 21, 20, 24},
        {12, 640, 480, {}, 640, 480, 640},
        {0, 33, 20, {}, 33, 20, 33},
        {16, 640, -480, {}, 640, 480, 1280},
        {16, 320, 240, {8, 1, 168, 121}, 160, 120, 640},
        {16, 320, 240, {8, 1, 8, 121}, 320, 240, 640},
    };
    for (const auto& c : cases) {
        VIDEOINFOHEADER format = {};
        format.bmiHeader.biBitCount = c.bits;
        format.bmiHeader.biWidth = c.width;
        format.bmiHeader.biHeight = c.height;
        format.rcTarget = c.target;
        const FrameGeometry layout = ComputeFrameGeometry(format);
        EXPECT_EQ(layout.width, c.expectWidth) << c.bits << "/" << c.width;
        EXPECT_EQ(layout.height, c.expectHeight) << c.bits << "/" << c.width;
        EXPECT_EQ(layout.rowBytes, c.expectRowBytes) << c.bits << "/" << c.width;
    }
}

}  // namespace
