/*
 * Draws a numbered test picture into a YUY2 buffer. The frame number appears three ways: as
 * decimal digits in a box over colour bars, as the position of a moving marker, and as black and
 * white cells along the bottom. DrawTestPattern computes the layout once per frame, then asks
 * PixelAt for the colour of each pixel. The picture depends only on the frame number and size, so
 * equal arguments give equal pixels.
 */
#include "testpattern.h"

#include <algorithm>

namespace {

struct CYuv {
    BYTE y, u, v;
};

// 75% colour bars in BT.601 limited range: white, yellow, cyan, green,
// magenta, red, blue, black.
const CYuv kBars[8] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                       {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};
const CYuv kWhite = {235, 128, 128};
const CYuv kBlack = {16, 128, 128};
const CYuv kBand = {48, 128, 128};

// 5x7 digits, one byte per row, bit 4 the leftmost pixel.
const BYTE kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kNumberDigits = 8;

// Where everything lies in one picture.
struct CLayout {
    LONG width, height;
    CCounterStrip strip;
    LONG barsBottom;  // bars above, the marker band below, down to the strip
    LONG barWidth;
    LONG scale;       // pixels per font pixel
    LONG boxLeft, boxTop, boxRight, boxBottom;  // black box behind the digits
    LONG markerSide, markerLeft, markerTop;
    char digits[kNumberDigits];
};

// At 640x480 the strip starts at row 450 and the bars end at row 300, each 80 wide. The font scale
// is 4, and the digit box spans columns 8 to 203 and rows 8 to 43.
CLayout LayoutOf(unsigned long frameNumber, LONG width, LONG height) {
    CLayout layout;
    layout.width = width;
    layout.height = height;
    layout.strip = CounterStripOf(width, height);
    layout.barsBottom = layout.strip.top * 2 / 3;
    // Clearing the lowest bit makes the width even, so a bar edge never splits a pixel pair that
    // shares chroma.
    layout.barWidth = std::max<LONG>(2, (width / 8) & ~1);

    layout.scale = std::max<LONG>(1, height / 120);
    const LONG cell = (kGlyphWidth + 1) * layout.scale;
    layout.boxLeft = layout.scale * 2;
    layout.boxTop = layout.scale * 2;
    // The box is cut at the picture's right edge and, below, at the end of the bars, so small
    // pictures may lose part of the digits.
    layout.boxRight = std::min<LONG>(width, layout.boxLeft + kNumberDigits * cell + layout.scale);
    layout.boxBottom = std::min<LONG>(layout.barsBottom,
                                      layout.boxTop + (kGlyphHeight + 2) * layout.scale);
    unsigned long rest = frameNumber;
    // Filled from the right with leading zeros: 42 becomes 00000042. Beyond eight digits only the
    // lowest eight remain.
    for (int i = kNumberDigits - 1; i >= 0; --i) {
        layout.digits[i] = static_cast<char>(rest % 10);
        rest /= 10;
    }

    const LONG band = layout.strip.top - layout.barsBottom;
    layout.markerSide = std::max<LONG>(2, (band * 3 / 4) & ~1);
    const LONG travel = std::max<LONG>(1, width - layout.markerSide);
    // The marker moves 8 pixels a frame and wraps around. At width 640 its side is 112 and its
    // travel 528, so frame 70 puts it at 560 % 528 = 32. The position is kept even for the shared
    // chroma.
    layout.markerLeft = static_cast<LONG>((frameNumber * 8) % static_cast<unsigned long>(travel)) & ~1;
    layout.markerTop = layout.barsBottom + (band - layout.markerSide) / 2;
    return layout;
}

bool DigitPixel(const CLayout& layout, LONG x, LONG y) {
    const LONG fontX = (x - layout.boxLeft - layout.scale) / layout.scale;
    const LONG fontY = (y - layout.boxTop - layout.scale) / layout.scale;
    // Tested on the pixel position itself, because division rounds toward zero: a pixel just left
    // of or above the digits would otherwise pass as font column or row 0.
    if (x < layout.boxLeft + layout.scale || y < layout.boxTop + layout.scale) return false;
    // Each digit takes six font columns, the last one blank. With scale 4 and the box at 8, pixel
    // (40, 12) is font column 7 in row 0, so digit 1, column 1.
    const LONG digit = fontX / (kGlyphWidth + 1);
    const LONG column = fontX % (kGlyphWidth + 1);
    if (digit >= kNumberDigits || column >= kGlyphWidth || fontY >= kGlyphHeight) return false;
    const BYTE row = kDigits[static_cast<int>(layout.digits[digit])][fontY];
    return (row >> (kGlyphWidth - 1 - column)) & 1;
}

// The regions are tested from the bottom up, so each test can rely on the ones before it: strip,
// marker band, digit box, and the bars for what is left.
CYuv PixelAt(const CLayout& layout, unsigned long frameNumber, LONG x, LONG y) {
    if (y >= layout.strip.top) {
        const LONG cell = x / layout.strip.cellWidth;
        if (cell >= kCounterBits) return kBlack;
        // The highest bit is the leftmost cell. Frame 5 is binary 101, so the last three cells are
        // white, black, white. Columns to the right of the last cell stay black.
        const unsigned long bit = (frameNumber >> (kCounterBits - 1 - cell)) & 1;
        return bit ? kWhite : kBlack;
    }
    if (y >= layout.barsBottom) {
        const bool marker = x >= layout.markerLeft && x < layout.markerLeft + layout.markerSide &&
                            y >= layout.markerTop && y < layout.markerTop + layout.markerSide;
        return marker ? kWhite : kBand;
    }
    if (x >= layout.boxLeft && x < layout.boxRight && y >= layout.boxTop && y < layout.boxBottom) {
        return DigitPixel(layout, x, y) ? kWhite : kBlack;
    }
    // Rounding the bar width down can leave columns over, and the last bar takes them: at width
    // 650 bars are 80 wide, and x 640 to 649 would give index 8.
    return kBars[std::min<LONG>(7, x / layout.barWidth)];
}

}  // namespace

// The strip takes a sixteenth of the height, at least 2 rows, and cells have an even width of at
// least 2, so that no cell edge falls inside a pixel pair.
CCounterStrip CounterStripOf(LONG width, LONG height) {
    CCounterStrip strip;
    strip.height = std::max<LONG>(2, height / 16);
    strip.top = height - strip.height;
    strip.cellWidth = std::max<LONG>(2, (width / kCounterBits) & ~1);
    return strip;
}

bool IsPatternSize(LONG width, LONG height) {
    // The width must be even because YUY2 stores pixels in pairs.
    return width >= kPatternMinWidth && height >= kPatternMinHeight && width <= kPatternMaxSide &&
           height <= kPatternMaxSide && width % 2 == 0;
}

void DrawTestPattern(unsigned long frameNumber, LONG width, LONG height, LONG rowBytes,
                     BYTE* buffer) {
    const CLayout layout = LayoutOf(frameNumber, width, height);
    for (LONG y = 0; y < height; ++y) {
        // Multiplied as size_t so that the offset is not limited to the range of LONG.
        BYTE* row = buffer + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
        for (LONG x = 0; x + 1 < width; x += 2) {
            const CYuv left = PixelAt(layout, frameNumber, x, y);
            const CYuv right = PixelAt(layout, frameNumber, x + 1, y);
            // The pair shares the chroma of its left pixel; overlays are grey,
            // so only bar edges carry colour, and those fall on even columns.
            row[x * 2] = left.y;
            row[x * 2 + 1] = left.u;
            row[x * 2 + 2] = right.y;
            row[x * 2 + 3] = left.v;
        }
        // Bytes past the picture are zeroed, so rows longer than width * 2 hold no leftover data.
        for (LONG pad = width * 2; pad < rowBytes; ++pad) row[pad] = 0;
    }
}
