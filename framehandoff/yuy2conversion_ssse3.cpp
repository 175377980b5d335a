// The SSSE3 kernels: byte shuffles where SSE2 needs shifts and masks.
#include <tmmintrin.h>

#include "rgbpixels_sse2.h"
#include "yuy2rows.h"

namespace {

__m128i Load(const BYTE* source) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)); }
void Store(BYTE* dest, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), value); }

// Packed 4:2:2 in the byte order order picks from each pixel pair.
template <CPictureFormat format>
void ConvertPackedRow(const CSourceRow& row, LONG width, BYTE* dest) {
    const __m128i order = format == CPictureFormat::Uyvy
                              ? _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)
                              : _mm_setr_epi8(0, 3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13);
    LONG x = 0;
    for (; x + 8 <= width; x += 8) Store(dest + x * 2, _mm_shuffle_epi8(Load(row.plane[0] + x * 2), order));
    ConvertPixelsScalar(format, row, x, width, dest);
}

void ConvertRgb24Row(const CSourceRow& row, LONG width, BYTE* dest) {
    // Pixels 0-3 from bytes 0-11 of the first load, 4-7 from bytes 4-15 of
    // the second, which starts 8 bytes in so as to end with the eighth pixel.
    const __m128i first = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i second = _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    LONG x = 0;
    for (; x + 8 <= width; x += 8) {
        const BYTE* in = row.plane[0] + x * 3;
        Store(dest + x * 2,
              Yuy2OfRgbPixels(_mm_shuffle_epi8(Load(in), first), _mm_shuffle_epi8(Load(in + 8), second)));
    }
    ConvertPixelsScalar(CPictureFormat::Rgb24, row, x, width, dest);
}

}  // namespace

ConvertRowFunction Ssse3RowFunction(CPictureFormat format) {
    switch (format) {
    case CPictureFormat::Uyvy: return ConvertPackedRow<CPictureFormat::Uyvy>;
    case CPictureFormat::Yvyu: return ConvertPackedRow<CPictureFormat::Yvyu>;
    case CPictureFormat::Rgb24: return ConvertRgb24Row;
    default: return nullptr;
    }
}
