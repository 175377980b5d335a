// The layout the consumer expects of a format's frames: the rule it shares
// with the sink.
#include <gtest/gtest.h>
#include <windows.h>

#include "framegeometry.h"

namespace {

// Rows are rounded up to four bytes: 21 pixels of 16 bits make 42 bytes, so 44, and of 24 bits 63,
// so 64. With 12 bits a row is one byte a pixel, and with 0 bits 33 stays 33, unrounded. A
// negative height comes out positive.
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
        // A target from 8 to 168 and 1 to 121 gives 160x120, yet rows stay 320 * 2 = 640 bytes;
        // one of no width is ignored.
        format.rcTarget = c.target;
        const FrameGeometry layout = ComputeFrameGeometry(format);
        EXPECT_EQ(layout.width, c.expectWidth) << c.bits << "/" << c.width;
        EXPECT_EQ(layout.height, c.expectHeight) << c.bits << "/" << c.width;
        EXPECT_EQ(layout.rowBytes, c.expectRowBytes) << c.bits << "/" << c.width;
    }
}

}  // namespace
