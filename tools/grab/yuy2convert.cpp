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
// red and blue are the byte offsets of those channels in a pixel.
template <int red, int blue>
void StorePixel(int y, int u, int v, BYTE* pixel) {
    const int c = 298 * (y - 16) + 128;
    const int d = u - 128;
    const int e = v - 128;
    pixel[red] = Clamp(c + 409 * e);
    pixel[1] = Clamp(c - 100 * d - 208 * e);
    pixel[blue] = Clamp(c + 516 * d);
}

template <int red, int blue>
void Convert(const BYTE* source, LONG width, LONG height, LONG sourceRowBytes, BYTE* target,
             LONG targetRowBytes) {
    for (LONG row = 0; row < height; ++row) {
        const BYTE* in = source + static_cast<size_t>(row) * static_cast<size_t>(sourceRowBytes);
        BYTE* out = target + static_cast<size_t>(row) * static_cast<size_t>(targetRowBytes);
        for (LONG x = 0; x < width; x += 2) {
            const int u = in[1];
            const int v = in[3];
            StorePixel<red, blue>(in[0], u, v, out);
            if (x + 1 < width) StorePixel<red, blue>(in[2], u, v, out + 3);
            in += 4;
            out += 6;
        }
    }
}

}  // namespace

void ConvertYuy2ToRgb(const BYTE* source, LONG width, LONG height, LONG sourceRowBytes, BYTE* rgb) {
    Convert<0, 2>(source, width, height, sourceRowBytes, rgb, width * 3);
}

void ConvertYuy2ToBgr(const BYTE* source, LONG width, LONG height, LONG sourceRowBytes, BYTE* bgr,
                      LONG bgrRowBytes) {
    Convert<2, 0>(source, width, height, sourceRowBytes, bgr, bgrRowBytes);
}
