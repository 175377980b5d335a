#include "yuy2convert.h"

namespace {

// A value with 8 fractional bits, rounded down and limited to 0-255.
BYTE Clamp(int fixedPoint) {
    if (fixedPoint < 0) return 0;
    const int value = fixedPoint >> 8;
    return value > 255 ? 255 : static_cast<BYTE>(value);
}

// Fixed-point BT.601, 8 fractional bits: R = 1.164 (Y-16) + 1.596 (Cr-128),
// G = 1.164 (Y-16) - 0.392 (Cb-128) - 0.813 (Cr-128), B = 1.164 (Y-16) + 2.017 (Cb-128).
void StorePixel(int y, int u, int v, BYTE* rgb) {
    const int c = 298 * (y - 16) + 128;
    const int d = u - 128;
    const int e = v - 128;
    rgb[0] = Clamp(c + 409 * e);
    rgb[1] = Clamp(c - 100 * d - 208 * e);
    rgb[2] = Clamp(c + 516 * d);
}

}  // namespace

void ConvertYuy2ToRgb(const BYTE* source, LONG width, LONG height, LONG sourceRowBytes, BYTE* rgb) {
    for (LONG row = 0; row < height; ++row) {
        const BYTE* in = source + static_cast<size_t>(row) * static_cast<size_t>(sourceRowBytes);
        BYTE* out = rgb + static_cast<size_t>(row) * static_cast<size_t>(width) * 3;
        for (LONG x = 0; x < width; x += 2) {
            const int u = in[1];
            const int v = in[3];
            StorePixel(in[0], u, v, out);
            if (x + 1 < width) StorePixel(in[2], u, v, out + 3);
            in += 4;
            out += 6;
        }
    }
}
