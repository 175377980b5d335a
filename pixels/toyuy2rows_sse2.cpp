// The SSE2 kernels into YUY2, the baseline of both bitnesses. A YUY2 row is
// copied by the scalar reference, whose memcpy is already as fast as the
// memory.
#include "rgbpixels.h"
#include "sse2lanes.h"
#include "toyuy2rows.h"

namespace {

using Lanes = CSse2Lanes;

void ConvertUyvyRow(const CSourceRow& row, LONG width, BYTE* dest) {
    ConvertRowInBlocks<CPictureFormat::Uyvy, 8>(row, width, dest, [&](const CSourceRow& source, LONG x) {
        const __m128i in = Lanes::Load(source.plane[0] + x * 2);
        Lanes::Store(dest + x * 2, _mm_or_si128(_mm_slli_epi16(in, 8), _mm_srli_epi16(in, 8)));
    });
}

// U and V trade places: each pair's two words swapped give the chroma bytes
// in their new places, the words as they were give the luma.
void ConvertYvyuRow(const CSourceRow& row, LONG width, BYTE* dest) {
    const __m128i lumaMask = _mm_set1_epi16(0x00FF);
    ConvertRowInBlocks<CPictureFormat::Yvyu, 8>(row, width, dest, [&](const CSourceRow& source, LONG x) {
        const __m128i in = Lanes::Load(source.plane[0] + x * 2);
        const __m128i swapped = Lanes::SwapWordPairs(in);
        Lanes::Store(dest + x * 2, _mm_or_si128(_mm_and_si128(in, lumaMask), _mm_andnot_si128(lumaMask, swapped)));
    });
}

// Sixteen Y bytes and the eight U V pairs they take.
void StoreInterleaved(BYTE* dest, __m128i luma, __m128i chroma) {
    Lanes::Store(dest, _mm_unpacklo_epi8(luma, chroma));
    Lanes::Store(dest + 16, _mm_unpackhi_epi8(luma, chroma));
}

void ConvertNv12Row(const CSourceRow& row, LONG width, BYTE* dest) {
    ConvertRowInBlocks<CPictureFormat::Nv12, 16>(row, width, dest, [&](const CSourceRow& source, LONG x) {
        StoreInterleaved(dest + x * 2, Lanes::Load(source.plane[0] + x), Lanes::Load(source.plane[1] + x));
    });
}

void ConvertI420Row(const CSourceRow& row, LONG width, BYTE* dest) {
    ConvertRowInBlocks<CPictureFormat::I420, 16>(row, width, dest, [&](const CSourceRow& source, LONG x) {
        const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source.plane[1] + x / 2));
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source.plane[2] + x / 2));
        StoreInterleaved(dest + x * 2, Lanes::Load(source.plane[0] + x), _mm_unpacklo_epi8(u, v));
    });
}

// Four 3-byte pixels at the start of in, spread to 32 bits each.
__m128i SpreadRgb24(__m128i in) {
    const __m128i first = _mm_unpacklo_epi32(in, _mm_srli_si128(in, 3));
    const __m128i second = _mm_unpacklo_epi32(_mm_srli_si128(in, 6), _mm_srli_si128(in, 9));
    return _mm_unpacklo_epi64(first, second);
}

void ConvertRgb24Row(const CSourceRow& row, LONG width, BYTE* dest) {
    const rgbpixels::CRgbMatrix<Lanes>& matrix = rgbpixels::CRgbMatrix<Lanes>::Instance();
    ConvertRowInBlocks<CPictureFormat::Rgb24, 8>(row, width, dest, [&](const CSourceRow& source, LONG x) {
        // Bytes 0-15 and 8-23 of the 24 that eight pixels fill.
        const BYTE* in = source.plane[0] + x * 3;
        const __m128i pixels0 = SpreadRgb24(Lanes::Load(in));
        const __m128i pixels1 = SpreadRgb24(_mm_srli_si128(Lanes::Load(in + 8), 4));
        Lanes::Store(dest + x * 2, rgbpixels::Yuy2OfRgbPixels<Lanes>(matrix, pixels0, pixels1));
    });
}

// Four V U Y A pixels: Y of each in its dword's low byte, and the chroma
// of its pair, the pair's average, U for the even pixel and V for the odd.
__m128i AyuvLumaOf(__m128i pixels) { return _mm_and_si128(_mm_srli_epi32(pixels, 16), _mm_set1_epi32(0xFF)); }

__m128i AyuvChromaOf(__m128i pixels) {
    const __m128i average = _mm_avg_epu8(pixels, _mm_shuffle_epi32(pixels, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128i even = _mm_set_epi32(0, 0xFF, 0, 0xFF);
    return _mm_or_si128(_mm_and_si128(_mm_srli_epi32(average, 8), even),
                        _mm_andnot_si128(even, _mm_and_si128(average, _mm_set1_epi32(0xFF))));
}

void ConvertAyuvRow(const CSourceRow& row, LONG width, BYTE* dest) {
    ConvertRowInBlocks<CPictureFormat::Ayuv, 8>(row, width, dest, [&](const CSourceRow& source, LONG x) {
        const __m128i first = Lanes::Load(source.plane[0] + x * 4);
        const __m128i second = Lanes::Load(source.plane[0] + x * 4 + 16);
        const __m128i luma = _mm_packs_epi32(AyuvLumaOf(first), AyuvLumaOf(second));
        const __m128i chroma = _mm_packs_epi32(AyuvChromaOf(first), AyuvChromaOf(second));
        Lanes::Store(dest + x * 2, _mm_or_si128(luma, _mm_slli_epi16(chroma, 8)));
    });
}

// The high bytes of sixteen 16-bit samples.
__m128i HighBytesOf(const BYTE* samples) {
    return _mm_packus_epi16(_mm_srli_epi16(Lanes::Load(samples), 8), _mm_srli_epi16(Lanes::Load(samples + 16), 8));
}

void ConvertP010Row(const CSourceRow& row, LONG width, BYTE* dest) {
    ConvertRowInBlocks<CPictureFormat::P010, 16>(row, width, dest, [&](const CSourceRow& source, LONG x) {
        StoreInterleaved(dest + x * 2, HighBytesOf(source.plane[0] + x * 2), HighBytesOf(source.plane[1] + x * 2));
    });
}

}  // namespace

const CToYuy2Rows& Sse2ToYuy2Rows() {
    static const CToYuy2Rows rows = {ScalarToYuy2Rows().yuy2,
                                     ConvertUyvyRow,
                                     ConvertYvyuRow,
                                     ConvertNv12Row,
                                     ConvertI420Row,
                                     ConvertRgb24Row,
                                     rgbpixels::ConvertRgb32Row<Lanes>,
                                     ConvertAyuvRow,
                                     ConvertP010Row};
    return rows;
}
