/*
 * Turns a video format into the width, height and row size that frame headers are checked against.
 */
#include "videoframe.h"

#include <cstdlib>

CFrameLayout FrameLayoutOf(const VIDEOINFOHEADER& format) {
    const BITMAPINFOHEADER& bitmap = format.bmiHeader;
    CFrameLayout layout;
    const unsigned bits = bitmap.biBitCount;
    if (bits == 0 || bits % 8 != 0) {
        layout.rowBytes = bitmap.biWidth;
    } else {
        // Adding 3 and clearing the low two bits rounds up: 24 bits at width 5 gives 15, then 16.
        layout.rowBytes = (static_cast<LONG>(bits / 8) * bitmap.biWidth + 3) & ~3;
    }
    const RECT& target = format.rcTarget;
    if (target.right <= target.left || target.bottom <= target.top) {
        layout.width = bitmap.biWidth;
        layout.height = std::labs(bitmap.biHeight);
    } else {
        layout.width = target.right - target.left;
        layout.height = target.bottom - target.top;
    }
    return layout;
}
