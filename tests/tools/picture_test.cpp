// The pictures: the pattern's layout and counter, the view's letterbox, and
// the latency and rate figures.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "latencystats.h"
#include "letterbox.h"
#include "testpattern.h"
#include "viewmeter.h"

namespace {

// The number in the counter strip, read from the luma at each cell's centre.
unsigned long CounterOf(const std::vector<BYTE>& yuy2, LONG width, LONG height, LONG rowBytes) {
    const CCounterStrip strip = CounterStripOf(width, height);
    const LONG y = strip.top + strip.height / 2;
    unsigned long number = 0;
    for (int cell = 0; cell < kCounterBits; ++cell) {
        const LONG x = cell * strip.cellWidth + strip.cellWidth / 2;
        // YUY2 keeps a luma byte at every even offset, so pixel x is read at byte 2x of its row.
        // Cells run from the highest bit on the left to the lowest on the right.
        number = (number << 1) | (yuy2[static_cast<size_t>(y) * rowBytes + x * 2] > 128 ? 1u : 0u);
    }
    return number;
}

TEST(TestPattern, TheCounterStripCarriesTheFrameNumber) {
    const struct {
        LONG width, height;
    } sizes[] = {{64, 48}, {96, 64}, {640, 480}, {1920, 1080}};
    for (const auto& size : sizes) {
        // Four bytes of padding make the row longer than the pixels need, 132 bytes for 64 pixels,
        // so code that steps by width * 2 reads or writes the wrong place from the second row on.
        const LONG rowBytes = size.width * 2 + 4;
        // 255 and 256 swap eight set bits for a single higher one, and 0xFFFFFF sets the 24 lowest
        // bits, so a cell that is shifted or dropped changes the number.
        for (unsigned long number : {0ul, 1ul, 2ul, 255ul, 256ul, 123456ul, 0xFFFFFFul}) {
            std::vector<BYTE> frame(static_cast<size_t>(rowBytes) * size.height);
            DrawTestPattern(number, size.width, size.height, rowBytes, frame.data());
            EXPECT_EQ(CounterOf(frame, size.width, size.height, rowBytes), number)
                << size.width << "x" << size.height;
        }
    }
}

TEST(TestPattern, StaysInsideItsRowsAndTellsFramesApart) {
    const LONG width = 64, height = 48, rowBytes = width * 2 + 8;
    // Both buffers start out as 0xA5, with 16 guard bytes behind the last row. The guard must keep
    // that value, while the 8 padding bytes of each row must come back as 0: the drawing clears
    // the padding and does not merely skip it.
    std::vector<BYTE> first(static_cast<size_t>(rowBytes) * height + 16, 0xA5);
    std::vector<BYTE> second(first);
    DrawTestPattern(7, width, height, rowBytes, first.data());
    DrawTestPattern(8, width, height, rowBytes, second.data());
    for (size_t i = static_cast<size_t>(rowBytes) * height; i < first.size(); ++i) {
        ASSERT_EQ(first[i], 0xA5) << "written past the last row at " << i;
    }
    for (LONG row = 0; row < height; ++row) {
        for (LONG pad = width * 2; pad < rowBytes; ++pad) {
            ASSERT_EQ(first[static_cast<size_t>(row) * rowBytes + pad], 0) << row;
        }
    }
    // Not just the counter: the marker and the digits move on as well.
    size_t differing = 0;
    const CCounterStrip strip = CounterStripOf(width, height);
    // Compares only the rows above the strip, where the counter itself cannot cause a difference.
    for (size_t i = 0; i < static_cast<size_t>(rowBytes) * strip.top; ++i) differing += first[i] != second[i];
    EXPECT_GT(differing, 0u);
}

// The picture is scaled to the tighter side and the rest is halved, with an odd pixel going to the
// right or the bottom. For 640x480 in 100x100 the height is 100 * 480 / 640 = 75; of the 25 rows
// left, 12 go above and 13 below. A side that is zero or negative gives an empty rectangle.
TEST(Letterbox, ThePictureFillsOneSideCentredAndKeepsItsAspect) {
    const struct {
        LONG clientWidth, clientHeight, pictureWidth, pictureHeight;
        RECT expected;
    } cases[] = {
        {320, 240, 320, 240, {0, 0, 320, 240}},       // its own size
        {640, 480, 320, 240, {0, 0, 640, 480}},       // twice as large
        {800, 300, 320, 240, {200, 0, 600, 300}},     // a wide window: bars left and right
        {320, 480, 320, 240, {0, 120, 320, 360}},     // a tall window: bars above and below
        {100, 100, 640, 480, {0, 12, 100, 87}},       // 75 rows, an odd bar split
        {101, 100, 3, 2, {0, 16, 101, 83}},           // 67.33 rows round to 67
        {100, 101, 2, 3, {16, 0, 83, 101}},           // the same turned
        {1, 1000, 640, 480, {0, 499, 1, 500}},        // never less than a pixel
        {4096, 4096, 4096, 2, {0, 2047, 4096, 2049}}, // no overflow
        {0, 240, 320, 240, {0, 0, 0, 0}},             // a minimised window
        {320, 240, 0, 240, {0, 0, 0, 0}},             // no picture yet
        {320, -5, 320, 240, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const RECT rect = LetterboxRect(c.clientWidth, c.clientHeight, c.pictureWidth, c.pictureHeight);
        const std::string shown = std::to_string(c.clientWidth) + "x" + std::to_string(c.clientHeight) +
                                  " " + std::to_string(c.pictureWidth) + "x" +
                                  std::to_string(c.pictureHeight);
        EXPECT_EQ(rect.left, c.expected.left) << shown;
        EXPECT_EQ(rect.top, c.expected.top) << shown;
        EXPECT_EQ(rect.right, c.expected.right) << shown;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << shown;
    }
}

TEST(ViewMeter, FiguresComeEachHalfSecondForThatHalfSecond) {
    // The meter is given its start time, and Add takes a latency in milliseconds and the current
    // time in seconds. It returns true only when a period closes, and the figures are read after
    // that.
    CViewMeter meter(10.0);
    // 15 frames at 30 fps: the 15th closes the period.
    for (int i = 1; i < 15; ++i) EXPECT_FALSE(meter.Add(i % 2 ? 10.0 : 20.0, 10.0 + i / 30.0)) << i;
    ASSERT_TRUE(meter.Add(15.0, 10.5));
    EXPECT_NEAR(meter.FramesPerSecond(), 30.0, 1e-9);
    // Odd frames bring 10 ms and even ones 20, seven of each, and the closing frame adds 15: 225 /
    // 15 = 15 ms. The closing frame thus counts in its own period.
    EXPECT_NEAR(meter.LatencyMs(), (7 * 10.0 + 7 * 20.0 + 15.0) / 15.0, 1e-9);
    // The next period counts only its own frames: 2 over one second.
    EXPECT_FALSE(meter.Add(40.0, 10.8));
    // The rate divides by the time that really passed, not by the nominal half second: two frames
    // between 10.5 and 11.5 give 2 fps, not 4.
    ASSERT_TRUE(meter.Add(60.0, 11.5));
    EXPECT_NEAR(meter.FramesPerSecond(), 2.0, 1e-9);
    EXPECT_NEAR(meter.LatencyMs(), 50.0, 1e-9);

    // Figures are rounded to one decimal. With a rate of 0 the title leaves both figures out, and
    // the waiting title shows whole seconds.
    EXPECT_EQ(FormatViewTitle(640, 480, 29.94, 16.76), L"tavrin-grab: 640x480, 29.9 fps, latency 16.8 ms");
    EXPECT_EQ(FormatViewTitle(320, 240, 0.0, 0.0), L"tavrin-grab: 320x240");
    EXPECT_EQ(FormatWaitingTitle(320, 240, 6.4), L"tavrin-grab: 320x240, waiting for frames\u2026 6 s");
}

TEST(LatencyStats, NearestRankPercentiles) {
    CLatencyStats empty;
    // With no samples, both figures are 0 and nothing is divided by the count.
    EXPECT_EQ(empty.Mean(), 0.0);
    EXPECT_EQ(empty.Percentile(99.0), 0.0);

    CLatencyStats stats;
    // Added in descending order, so a percentile that relied on the order of arrival would fail.
    for (int i = 100; i >= 1; --i) stats.Add(i);
    EXPECT_DOUBLE_EQ(stats.Mean(), 50.5);
    EXPECT_EQ(stats.Percentile(50.0), 50.0);
    EXPECT_EQ(stats.Percentile(99.0), 99.0);
    EXPECT_EQ(stats.Percentile(100.0), 100.0);

    CLatencyStats few;
    for (double sample : {4.0, 1.0, 3.0}) few.Add(sample);
    // The rank is the percentage of the count, rounded up, in sorted order. Of 1, 3, 4, 50% gives
    // 1.5 and so the second sample, 3; 99% gives 2.97 and so the third, 4. No value is
    // interpolated between samples.
    EXPECT_EQ(few.Percentile(50.0), 3.0);
    EXPECT_EQ(few.Percentile(99.0), 4.0);
}

}  // namespace
