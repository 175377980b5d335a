// The SSE2 kernels, the baseline of both bitnesses. A YUY2 row is copied by
// the scalar reference, whose memcpy is already as fast as the memory.
#include <emmintrin.h>

#include "rgbpixels_sse2.h"
#include "yuy2rows.h"

namespace {

__m128i Load(const BYTE* source) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)); }
void Store(BYTE* dest, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), value); }

void ConvertUyvyRow(const CSourceRow& row, LONG width, BYTE* dest) {
    LONG x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i in = Load(row.plane[0] + x * 2);
        Store(dest + x * 2, _mm_or_si128(_mm_slli_epi16(in, 8), _mm_srli_epi16(in, 8)));
    }
    ConvertPixelsScalar(CPictureFormat::Uyvy, row, x, width, dest);
}

// U and V trade places: the chroma bytes of each pair turn by 16 bits.
void ConvertYvyuRow(const CSourceRow& row, LONG width, BYTE* dest) {
    const __m128i lumaMask = _mm_set1_epi32(0x00FF00FF);
    LONG x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i in = Load(row.plane[0] + x * 2);
        const __m128i chroma = _mm_andnot_si128(lumaMask, in);
        const __m128i swapped = _mm_or_si128(_mm_slli_epi32(chroma, 16), _mm_srli_epi32(chroma, 16));
        Store(dest + x * 2, _mm_or_si128(_mm_and_si128(in, lumaMask), swapped));
    }
    ConvertPixelsScalar(CPictureFormat::Yvyu, row, x, width, dest);
}

// Sixteen Y bytes and the eight U V pairs they take.
void StoreInterleaved(BYTE* dest, __m128i luma, __m128i chroma) {
    Store(dest, _mm_unpacklo_epi8(luma, chroma));
    Store(dest + 16, _mm_unpackhi_epi8(luma, chroma));
}

void ConvertNv12Row(const CSourceRow& row, LONG width, BYTE* dest) {
    LONG x = 0;
    for (; x + 16 <= width; x += 16) StoreInterleaved(dest + x * 2, Load(row.plane[0] + x), Load(row.plane[1] + x));
    ConvertPixelsScalar(CPictureFormat::Nv12, row, x, width, dest);
}

void ConvertI420Row(const CSourceRow& row, LONG width, BYTE* dest) {
    LONG x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.plane[1] + x / 2));
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.plane[2] + x / 2));
        StoreInterleaved(dest + x * 2, Load(row.plane[0] + x), _mm_unpacklo_epi8(u, v));
    }
    ConvertPixelsScalar(CPictureFormat::I420, row, x, width, dest);
}

// Four 3-byte pixels at the start of in, spread to 32 bits each.
__m128i SpreadRgb24(__m128i in) {
    const __m128i first = _mm_unpacklo_epi32(in, _mm_srli_si128(in, 3));
    const __m128i second = _mm_unpacklo_epi32(_mm_srli_si128(in, 6), _mm_srli_si128(in, 9));
    return _mm_unpacklo_epi64(first, second);
}

void ConvertRgb24Row(const CSourceRow& row, LONG width, BYTE* dest) {
    LONG x = 0;
    for (; x + 8 <= width; x += 8) {
        // Bytes 0-15 and 8-23 of the 24 that eight pixels fill.
        const BYTE* in = row.plane[0] + x * 3;
        const __m128i pixels0 = SpreadRgb24(Load(in));
        const __m128i pixels1 = SpreadRgb24(_mm_srli_si128(Load(in + 8), 4));
        Store(dest + x * 2, Yuy2OfRgbPixels(pixels0, pixels1));
    }
    ConvertPixelsScalar(CPictureFormat::Rgb24, row, x, width, dest);
}

void ConvertRgb32Row(const CSourceRow& row, LONG width, BYTE* dest) {
    LONG x = 0;
    for (; x + 8 <= width; x += 8) {
        const BYTE* in = row.plane[0] + x * 4;
        Store(dest + x * 2, Yuy2OfRgbPixels(Load(in), Load(in + 16)));
    }
    ConvertPixelsScalar(CPictureFormat::Rgb32, row, x, width, dest);
}

}  // namespace

ConvertRowFunction Sse2RowFunction(CPictureFormat format) {
    switch (format) {
    case CPictureFormat::Uyvy: return ConvertUyvyRow;
    case CPictureFormat::Yvyu: return ConvertYvyuRow;
    case CPictureFormat::Nv12: return ConvertNv12Row;
    case CPictureFormat::I420:
    case CPictureFormat::Yv12: return ConvertI420Row;
    case CPictureFormat::Rgb24: return ConvertRgb24Row;
    case CPictureFormat::Rgb32: return ConvertRgb32Row;
    default: return nullptr;
    }
}
