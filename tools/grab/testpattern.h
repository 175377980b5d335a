// The built-in source's pictures: colour bars, a marker that moves from frame
// to frame, the frame number in digits and, in the bottom rows, the frame
// number as a strip of black and white cells that a program can read back.
#pragma once

#include <windows.h>

// Smallest picture the pattern fits in; widths are even (YUY2 pairs).
constexpr LONG kPatternMinWidth = 64;
constexpr LONG kPatternMinHeight = 48;
constexpr LONG kPatternMaxSide = 4096;

// The counter strip: kCounterBits cells side by side from the left edge, the
// most significant bit first; a white cell (Y 235) is a one, a black cell
// (Y 16) a zero.
constexpr int kCounterBits = 24;

struct CCounterStrip {
    LONG top;        // first row of the strip
    LONG height;     // rows of the strip, down to the bottom edge
    LONG cellWidth;  // pixels per cell; cell i starts at x = i * cellWidth
};

CCounterStrip CounterStripOf(LONG width, LONG height);

// True for a size the pattern can be drawn in.
bool IsPatternSize(LONG width, LONG height);

// Draws frame frameNumber as YUY2 (Y0 U Y1 V per pixel pair) into buffer,
// rows of rowBytes bytes, first row at the top.
void DrawTestPattern(unsigned long frameNumber, LONG width, LONG height, LONG rowBytes,
                     BYTE* buffer);
