// The AVX2 kernels into YUY2: the SSE2 work on 256 bits, the results put
// back in order before a store (avx2lanes.h).
#include "avx2lanes.h"
#include "rgbpixels.h"
#include "toyuy2rows.h"

namespace {

using Lanes = CAvx2Lanes;

__m128i Load128(const BYTE* source) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)); }

// Each kernel comes with ordinary stores and with streaming ones (stream),
// whose blocks ConvertRowInBlocks lays on 32 bytes of dest.
constexpr LONG kStreamAlignment = 32;
template <bool stream>
void Put(BYTE* dest, __m256i value) {
    if (stream) {
        Lanes::Stream(dest, value);
    } else {
        Lanes::Store(dest, value);
    }
}
template <bool stream>
constexpr LONG kAlignment = stream ? kStreamAlignment : 0;

template <CPictureFormat format, bool stream>
void ConvertPackedRow(const CSourceRow& row, LONG width, BYTE* dest) {
    const __m256i order = Lanes::Twice(PairOrderOf(format));
    // Two registers a block: one is too little work for the loop around it.
    ConvertRowInBlocks<format, 32, kAlignment<stream>>(row, width, dest, [&](const CSourceRow& source, LONG x) {
        Put<stream>(dest + x * 2, _mm256_shuffle_epi8(Lanes::Load(source.plane[0] + x * 2), order));
        Put<stream>(dest + x * 2 + 32, _mm256_shuffle_epi8(Lanes::Load(source.plane[0] + x * 2 + 32), order));
    });
}

// Thirty-two Y bytes and the sixteen U V pairs they take.
template <bool stream>
void StoreInterleaved(BYTE* dest, __m256i luma, __m256i chroma) {
    const __m256i low = _mm256_unpacklo_epi8(luma, chroma);
    const __m256i high = _mm256_unpackhi_epi8(luma, chroma);
    Put<stream>(dest, _mm256_permute2x128_si256(low, high, 0x20));
    Put<stream>(dest + 32, _mm256_permute2x128_si256(low, high, 0x31));
}

template <bool stream>
void ConvertNv12Row(const CSourceRow& row, LONG width, BYTE* dest) {
    ConvertRowInBlocks<CPictureFormat::Nv12, 32, kAlignment<stream>>(row, width, dest, [&](const CSourceRow& source,
                                                                                            LONG x) {
        StoreInterleaved<stream>(dest + x * 2, Lanes::Load(source.plane[0] + x), Lanes::Load(source.plane[1] + x));
    });
}

// The sixteen U V pairs that pixels x to x + 31 take.
__m256i I420ChromaAt(const CSourceRow& row, LONG x) {
    const __m128i u = Load128(row.plane[1] + x / 2);
    const __m128i v = Load128(row.plane[2] + x / 2);
    return Lanes::Join(_mm_unpacklo_epi8(u, v), _mm_unpackhi_epi8(u, v));
}

template <bool stream>
void ConvertI420Row(const CSourceRow& row, LONG width, BYTE* dest) {
    ConvertRowInBlocks<CPictureFormat::I420, 32, kAlignment<stream>>(row, width, dest, [&](const CSourceRow& source,
                                                                                            LONG x) {
        StoreInterleaved<stream>(dest + x * 2, Lanes::Load(source.plane[0] + x), I420ChromaAt(source, x));
    });
}

// The packing interleaves the halves as pixels 0-3, 8-11 | 4-7, 12-15 of
// pixels0 (0-7) and pixels1 (8-15); the permute puts them back in order.
__m256i Yuy2OfRgbPixels(const rgbpixels::CRgbMatrix<Lanes>& matrix, __m256i pixels0, __m256i pixels1) {
    return _mm256_permute4x64_epi64(rgbpixels::Yuy2OfRgbPixels<Lanes>(matrix, pixels0, pixels1),
                                    _MM_SHUFFLE(3, 1, 2, 0));
}

template <bool stream>
void ConvertRgb24Row(const CSourceRow& row, LONG width, BYTE* dest) {
    // Sixteen pixels fill 48 bytes: each of two 32-byte loads, at 0 and 16,
    // gives its half of them as two sets of four whose 12 bytes start at a
    // 32-bit boundary; those move to the start of each 128-bit half, where
    // one shuffle spreads them.
    const __m256i first = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i second = _mm256_setr_epi32(2, 3, 4, 5, 5, 6, 7, 7);
    const __m128i four = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i spread = Lanes::Twice(four);
    const rgbpixels::CRgbMatrix<Lanes>& matrix = rgbpixels::CRgbMatrix<Lanes>::Instance();
    ConvertRowInBlocks<CPictureFormat::Rgb24, 16, kAlignment<stream>>(row, width, dest, [&](const CSourceRow& source,
                                                                                             LONG x) {
        const BYTE* in = source.plane[0] + x * 3;
        const __m256i pixels0 = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(Lanes::Load(in), first), spread);
        const __m256i pixels1 =
            _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(Lanes::Load(in + 16), second), spread);
        Put<stream>(dest + x * 2, Yuy2OfRgbPixels(matrix, pixels0, pixels1));
    });
}

template <bool stream>
void ConvertRgb32Row(const CSourceRow& row, LONG width, BYTE* dest) {
    const rgbpixels::CRgbMatrix<Lanes>& matrix = rgbpixels::CRgbMatrix<Lanes>::Instance();
    ConvertRowInBlocks<CPictureFormat::Rgb32, 16, kAlignment<stream>>(row, width, dest, [&](const CSourceRow& source,
                                                                                             LONG x) {
        const BYTE* in = source.plane[0] + x * 4;
        Put<stream>(dest + x * 2, Yuy2OfRgbPixels(matrix, Lanes::Load(in), Lanes::Load(in + 32)));
    });
}

// Eight V U Y A pixels as the YUY2 bytes of each half's four in the low
// quadword of that half.
__m256i Yuy2OfAyuv(__m256i pixels) {
    const __m256i averages = _mm256_avg_epu8(pixels, _mm256_shuffle_epi32(pixels, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm256_or_si256(_mm256_shuffle_epi8(pixels, Lanes::Join(AyuvLumaOrder(), AyuvLumaOrder())),
                           _mm256_shuffle_epi8(averages, Lanes::Join(AyuvChromaOrder(), AyuvChromaOrder())));
}

template <bool stream>
void ConvertAyuvRow(const CSourceRow& row, LONG width, BYTE* dest) {
    ConvertRowInBlocks<CPictureFormat::Ayuv, 16, kAlignment<stream>>(row, width, dest, [&](const CSourceRow& source,
                                                                                            LONG x) {
        const BYTE* in = source.plane[0] + x * 4;
        // Quadwords: pixels 0-3, 8-11, 4-7, 12-15; put in order.
        const __m256i halves = _mm256_unpacklo_epi64(Yuy2OfAyuv(Lanes::Load(in)), Yuy2OfAyuv(Lanes::Load(in + 32)));
        Put<stream>(dest + x * 2, _mm256_permute4x64_epi64(halves, _MM_SHUFFLE(3, 1, 2, 0)));
    });
}

// A streamed row whose YUY2 bytes start off a pixel pair's 4 bytes cannot
// lay its blocks on 32 bytes: it goes through the caches.
template <ConvertRowFunction cached, ConvertRowFunction streamed>
void StreamWherePairsAlign(const CSourceRow& row, LONG width, BYTE* dest) {
    (reinterpret_cast<std::uintptr_t>(dest) % 4 ? cached : streamed)(row, width, dest);
}

}  // namespace

const CToYuy2Rows& Avx2ToYuy2Rows() {
    static const CToYuy2Rows rows = {Ssse3ToYuy2Rows().yuy2,
                                     ConvertPackedRow<CPictureFormat::Uyvy, false>,
                                     ConvertPackedRow<CPictureFormat::Yvyu, false>,
                                     ConvertNv12Row<false>,
                                     ConvertI420Row<false>,
                                     ConvertRgb24Row<false>,
                                     ConvertRgb32Row<false>,
                                     ConvertAyuvRow<false>,
                                     Ssse3ToYuy2Rows().p010};
    return rows;
}

const CToYuy2Rows& Avx2StreamingToYuy2Rows() {
    static const CToYuy2Rows rows = {
        Avx2ToYuy2Rows().yuy2,
        StreamWherePairsAlign<ConvertPackedRow<CPictureFormat::Uyvy, false>,
                              ConvertPackedRow<CPictureFormat::Uyvy, true>>,
        StreamWherePairsAlign<ConvertPackedRow<CPictureFormat::Yvyu, false>,
                              ConvertPackedRow<CPictureFormat::Yvyu, true>>,
        StreamWherePairsAlign<ConvertNv12Row<false>, ConvertNv12Row<true>>,
        StreamWherePairsAlign<ConvertI420Row<false>, ConvertI420Row<true>>,
        StreamWherePairsAlign<ConvertRgb24Row<false>, ConvertRgb24Row<true>>,
        StreamWherePairsAlign<ConvertRgb32Row<false>, ConvertRgb32Row<true>>,
        StreamWherePairsAlign<ConvertAyuvRow<false>, ConvertAyuvRow<true>>,
        Avx2ToYuy2Rows().p010};
    return rows;
}
