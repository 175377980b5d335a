// The SSSE3 kernels into YUY2: byte shuffles where SSE2 needs shifts and masks.
#include "rgbpixels.h"
#include "ssse3lanes.h"
#include "toyuy2rows.h"

namespace {

using Lanes = CSsse3Lanes;

template <CPictureFormat format>
void ConvertPackedRow(const CSourceRow& row, LONG width, BYTE* dest) {
    const __m128i order = PairOrderOf(format);
    ConvertRowInBlocks<format, 8>(row, width, dest, [&](const CSourceRow& source, LONG x) {
        Lanes::Store(dest + x * 2, _mm_shuffle_epi8(Lanes::Load(source.plane[0] + x * 2), order));
    });
}

void ConvertRgb24Row(const CSourceRow& row, LONG width, BYTE* dest) {
    // Pixels 0-3 from bytes 0-11 of the first load, 4-7 from bytes 4-15 of
    // the second, which starts 8 bytes in so as to end with the eighth pixel.
    const __m128i first = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i second = _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const rgbpixels::CRgbMatrix<Lanes>& matrix = rgbpixels::CRgbMatrix<Lanes>::Instance();
    ConvertRowInBlocks<CPictureFormat::Rgb24, 8>(row, width, dest, [&](const CSourceRow& source, LONG x) {
        const BYTE* in = source.plane[0] + x * 3;
        const __m128i pixels0 = _mm_shuffle_epi8(Lanes::Load(in), first);
        const __m128i pixels1 = _mm_shuffle_epi8(Lanes::Load(in + 8), second);
        Lanes::Store(dest + x * 2, rgbpixels::Yuy2OfRgbPixels<Lanes>(matrix, pixels0, pixels1));
    });
}

// Four V U Y A pixels as eight YUY2 bytes in the low half.
__m128i Yuy2OfAyuv(__m128i pixels) {
    const __m128i averages = _mm_avg_epu8(pixels, _mm_shuffle_epi32(pixels, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_or_si128(_mm_shuffle_epi8(pixels, AyuvLumaOrder()), _mm_shuffle_epi8(averages, AyuvChromaOrder()));
}

void ConvertAyuvRow(const CSourceRow& row, LONG width, BYTE* dest) {
    ConvertRowInBlocks<CPictureFormat::Ayuv, 8>(row, width, dest, [&](const CSourceRow& source, LONG x) {
        const BYTE* in = source.plane[0] + x * 4;
        Lanes::Store(dest + x * 2, _mm_unpacklo_epi64(Yuy2OfAyuv(Lanes::Load(in)), Yuy2OfAyuv(Lanes::Load(in + 16))));
    });
}

}  // namespace

const CToYuy2Rows& Ssse3ToYuy2Rows() {
    static const CToYuy2Rows rows = {Sse2ToYuy2Rows().yuy2,
                                     ConvertPackedRow<CPictureFormat::Uyvy>,
                                     ConvertPackedRow<CPictureFormat::Yvyu>,
                                     Sse2ToYuy2Rows().nv12,
                                     Sse2ToYuy2Rows().i420,
                                     ConvertRgb24Row,
                                     rgbpixels::ConvertRgb32Row<Lanes>,
                                     ConvertAyuvRow,
                                     Sse2ToYuy2Rows().p010};
    return rows;
}
