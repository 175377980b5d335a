/*
 * Computes each target one pixel or chroma pair at a time in integer arithmetic, and publishes the
 * functions as one table. RGB rows pass each pair's shared U and V to StorePixel, which applies
 * the matrix and clamps through Limit. Planar rows combine GrayRow for luma with a chroma row that
 * averages two source rows, and ConvertPlanarFrame repeats them over a frame.
 */
#include "bt601limited.h"
#include "fromyuy2rows.h"

namespace {

// A value with 8 fractional bits, rounded down and limited to 0-255.
BYTE Limit(int fixedPoint) {
    // Both ends can be exceeded, since the matrix takes any Y, U and V bytes: 65536 shifts to 256
    // and is stored as 255.
    if (fixedPoint < 0) return 0;
    const int value = fixedPoint >> 8;
    return value > 255 ? 255 : static_cast<BYTE>(value);
}

// red and blue are the byte offsets of those channels in a pixel.
template <int red, int blue>
void StorePixel(int y, int u, int v, BYTE* pixel) {
    using namespace bt601limited;
    // The rounding is added once here and reaches all three channels, because each starts from c.
    const int c = kLumaFactor * (y - 16) + kMatrixRounding;
    const int d = u - 128;
    const int e = v - 128;
    pixel[red] = Limit(c + kRedFromV * e);
    pixel[1] = Limit(c - kGreenFromU * d - kGreenFromV * e);
    pixel[blue] = Limit(c + kBlueFromU * d);
}

template <int pixelBytes, int red, int blue>
void ConvertRow(const BYTE* yuy2, LONG width, BYTE* out) {
    // Each step reads a whole four-byte pair, Y U Y V, even when an odd width uses only its first
    // pixel.
    for (LONG x = 0; x < width; x += 2) {
        const int u = yuy2[1];
        const int v = yuy2[3];
        StorePixel<red, blue>(yuy2[0], u, v, out);
        if (pixelBytes == 4) out[3] = 255;
        // With a width of 5 the third step has x = 4 and writes one pixel, so the output ends
        // exactly at the row's last pixel.
        if (x + 1 < width) {
            StorePixel<red, blue>(yuy2[2], u, v, out + pixelBytes);
            if (pixelBytes == 4) out[pixelBytes + 3] = 255;
        }
        yuy2 += 4;
        out += 2 * pixelBytes;
    }
}

void GrayRow(const BYTE* yuy2, LONG width, BYTE* out) {
    for (LONG x = 0; x < width; ++x) out[x] = yuy2[2 * x];
}

// The sum is formed in int, so 255 and 255 give 511 and then 255 without wrapping. Halves round
// up: 10 and 11 give 11.
BYTE Average(BYTE a, BYTE b) { return static_cast<BYTE>((a + b + 1) >> 1); }

void Nv12ChromaRow(const BYTE* upper, const BYTE* lower, LONG width, BYTE* uv) {
    // An odd width keeps its last pair: 5 pixels give 3 pairs, so 6 bytes in uv.
    const LONG pairs = (width + 1) / 2;
    for (LONG i = 0; i < pairs; ++i) {
        uv[2 * i] = Average(upper[4 * i + 1], lower[4 * i + 1]);
        uv[2 * i + 1] = Average(upper[4 * i + 3], lower[4 * i + 3]);
    }
}

void I420ChromaRow(const BYTE* upper, const BYTE* lower, LONG width, BYTE* u, BYTE* v) {
    const LONG pairs = (width + 1) / 2;
    for (LONG i = 0; i < pairs; ++i) {
        u[i] = Average(upper[4 * i + 1], lower[4 * i + 1]);
        v[i] = Average(upper[4 * i + 3], lower[4 * i + 3]);
    }
}

}  // namespace

const CFromYuy2Rows& ScalarFromYuy2Rows() {
    // The offsets 2, 0 put blue first in memory and 0, 2 put red first; green is at 1 in both.
    static const CFromYuy2Rows rows = {ConvertRow<4, 2, 0>,
                                       ConvertRow<3, 2, 0>,
                                       ConvertRow<3, 0, 2>,
                                       GrayRow,
                                       Nv12RowsOf<GrayRow, Nv12ChromaRow>,
                                       I420RowsOf<GrayRow, I420ChromaRow>,
                                       ConvertPlanarFrame<Nv12RowsOf<GrayRow, Nv12ChromaRow>>,
                                       ConvertPlanarFrame<I420RowsOf<GrayRow, I420ChromaRow>>};
    return rows;
}
