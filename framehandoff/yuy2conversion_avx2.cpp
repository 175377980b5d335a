// The AVX2 kernels: the SSE2 work on 256 bits. Most AVX2 byte operations stay
// within each 128-bit half, so results are put back in order before a store.
#include <immintrin.h>

#include "bt601limited.h"
#include "yuy2rows.h"

namespace {

__m128i Load128(const BYTE* source) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)); }
__m256i Load(const BYTE* source) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source)); }
void Store(BYTE* dest, __m256i value) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest), value); }
// The cast leaves the upper half undefined; the insert fills it.
__m256i Join(__m128i low, __m128i high) { return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1); }

template <CPictureFormat format>
void ConvertPackedRow(const CSourceRow& row, LONG width, BYTE* dest) {
    // UYVY swaps the bytes of each word. YVYU keeps its Y bytes and exchanges bytes 1 and 3 of
    // each four. No group of four crosses a 128-bit half, so the same order serves both halves and
    // nothing needs rearranging afterwards.
    const __m128i pairs = format == CPictureFormat::Uyvy
                              ? _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)
                              : _mm_setr_epi8(0, 3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13);
    const __m256i order = Join(pairs, pairs);
    LONG x = 0;
    for (; x + 16 <= width; x += 16) Store(dest + x * 2, _mm256_shuffle_epi8(Load(row.plane[0] + x * 2), order));
    // Finishes what the blocks left, from an x that is a multiple of 16 and so never splits a
    // chroma pair: at width 1930 the loop stops at 1920 and 10 pixels remain.
    ConvertPixelsScalar(format, row, x, width, dest);
}

// Thirty-two Y bytes and the sixteen U V pairs they take.
void StoreInterleaved(BYTE* dest, __m256i luma, __m256i chroma) {
    // Unpacking works per half, so low holds pixels 0-7 and 16-23, high 8-15 and 24-31. The
    // permutes join the two lower halves, then the two upper ones, which gives pixels 0-15 and
    // 16-31.
    const __m256i low = _mm256_unpacklo_epi8(luma, chroma);
    const __m256i high = _mm256_unpackhi_epi8(luma, chroma);
    Store(dest, _mm256_permute2x128_si256(low, high, 0x20));
    Store(dest + 32, _mm256_permute2x128_si256(low, high, 0x31));
}

void ConvertNv12Row(const CSourceRow& row, LONG width, BYTE* dest) {
    LONG x = 0;
    // The chroma offset is x as well: two pixels share one U V pair of two bytes.
    for (; x + 32 <= width; x += 32) StoreInterleaved(dest + x * 2, Load(row.plane[0] + x), Load(row.plane[1] + x));
    ConvertPixelsScalar(CPictureFormat::Nv12, row, x, width, dest);
}

void ConvertI420Row(const CSourceRow& row, LONG width, BYTE* dest) {
    LONG x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m128i u = Load128(row.plane[1] + x / 2);
        const __m128i v = Load128(row.plane[2] + x / 2);
        // These unpacks are 128 bits wide, so joining them gives pairs 0-7 and 8-15 already in
        // order.
        const __m256i chroma = Join(_mm_unpacklo_epi8(u, v), _mm_unpackhi_epi8(u, v));
        StoreInterleaved(dest + x * 2, Load(row.plane[0] + x), chroma);
    }
    ConvertPixelsScalar(CPictureFormat::I420, row, x, width, dest);
}

__m256i Words(int value) { return _mm256_set1_epi16(static_cast<short>(value)); }

__m256i ChannelWords(__m256i pixels0, __m256i pixels1, int shift) {
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    // The pack saturates as signed, which leaves values of 0-255 unchanged. It mixes the order of
    // the pixel groups, but the two pixels of a chroma pair stay neighbours.
    return _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(pixels0, shift), byteMask),
                              _mm256_and_si256(_mm256_srli_epi32(pixels1, shift), byteMask));
}

// As in the SSE2 kernels: exact in 16-bit lanes (see bt601limited.h).
__m256i WeightedSum(__m256i a, int ca, __m256i b, int cb, __m256i c, int cc, int bias) {
    const __m256i sum =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, Words(ca)), _mm256_mullo_epi16(b, Words(cb))),
                         _mm256_add_epi16(_mm256_mullo_epi16(c, Words(cc)), Words(bias)));
    // A logical shift, because a sum above 32767 would count as negative in an arithmetic one.
    return _mm256_srli_epi16(sum, 8);
}

// pixels0 and pixels1 hold pixels 0-7 and 8-15 as B G R X; returns their
// YUY2. The packing interleaves the halves as pixels 0-3, 8-11 | 4-7, 12-15,
// which the last step puts back in order.
__m256i Yuy2OfRgbPixels(__m256i pixels0, __m256i pixels1) {
    using namespace bt601limited;
    const __m256i blue = ChannelWords(pixels0, pixels1, 0);
    const __m256i green = ChannelWords(pixels0, pixels1, 8);
    const __m256i red = ChannelWords(pixels0, pixels1, 16);
    const __m256i luma = WeightedSum(red, kLumaRed, green, kLumaGreen, blue, kLumaBlue, kLumaBias);
    // The low word of each 32 bits becomes the sum of a pixel pair: reds of 200 and 100 give 300.
    // The high word is masked or shifted out when chroma is put together.
    const __m256i redSum = _mm256_add_epi16(red, _mm256_srli_epi32(red, 16));
    const __m256i greenSum = _mm256_add_epi16(green, _mm256_srli_epi32(green, 16));
    const __m256i blueSum = _mm256_add_epi16(blue, _mm256_srli_epi32(blue, 16));
    const __m256i cb = WeightedSum(redSum, kCbRed, greenSum, kCbGreen, blueSum, kCbBlue, kChromaBias);
    const __m256i cr = WeightedSum(redSum, kCrRed, greenSum, kCrGreen, blueSum, kCrBlue, kChromaBias);
    const __m256i chroma =
        _mm256_or_si256(_mm256_and_si256(cb, _mm256_set1_epi32(0xFFFF)), _mm256_slli_epi32(cr, 16));
    // Cb moves into the high byte of the pair's first word and Cr into that of the second, which
    // gives Y U Y V in memory.
    const __m256i yuy2 = _mm256_or_si256(luma, _mm256_slli_epi16(chroma, 8));
    // Each 64-bit quarter holds four finished pixels, so swapping the middle two restores the
    // order.
    return _mm256_permute4x64_epi64(yuy2, _MM_SHUFFLE(3, 1, 2, 0));
}

void ConvertRgb24Row(const CSourceRow& row, LONG width, BYTE* dest) {
    // Each half spreads four 3-byte pixels: the low half from bytes 0-11 of
    // its load, the high half from bytes 4-15 of a load 8 bytes further on.
    const __m256i spread = Join(_mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1),
                                _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1));
    LONG x = 0;
    for (; x + 16 <= width; x += 16) {
        const BYTE* in = row.plane[0] + x * 3;
        const __m256i pixels0 = _mm256_shuffle_epi8(Join(Load128(in), Load128(in + 8)), spread);
        // The last load ends at byte 47, the final byte of sixteen pixels. Loading the upper four
        // pixels from their own start at byte 36 would read up to byte 51, past the block.
        const __m256i pixels1 = _mm256_shuffle_epi8(Join(Load128(in + 24), Load128(in + 32)), spread);
        Store(dest + x * 2, Yuy2OfRgbPixels(pixels0, pixels1));
    }
    ConvertPixelsScalar(CPictureFormat::Rgb24, row, x, width, dest);
}

void ConvertRgb32Row(const CSourceRow& row, LONG width, BYTE* dest) {
    LONG x = 0;
    for (; x + 16 <= width; x += 16) {
        const BYTE* in = row.plane[0] + x * 4;
        // The fourth byte of each pixel may hold anything, as no channel is taken from it.
        Store(dest + x * 2, Yuy2OfRgbPixels(Load(in), Load(in + 32)));
    }
    ConvertPixelsScalar(CPictureFormat::Rgb32, row, x, width, dest);
}

}  // namespace

// The kernels execute AVX2 instructions, so they may be called only where processor and system
// support them. A format without a kernel gives null, to be tested before the call.
ConvertRowFunction Avx2RowFunction(CPictureFormat format) {
    switch (format) {
    case CPictureFormat::Uyvy: return ConvertPackedRow<CPictureFormat::Uyvy>;
    case CPictureFormat::Yvyu: return ConvertPackedRow<CPictureFormat::Yvyu>;
    case CPictureFormat::Nv12: return ConvertNv12Row;
    case CPictureFormat::I420:
    // YV12 shares the I420 kernel, so its rows must arrive with U in plane[1] and V in plane[2],
    // whatever their order in the buffer.
    case CPictureFormat::Yv12: return ConvertI420Row;
    case CPictureFormat::Rgb24: return ConvertRgb24Row;
    case CPictureFormat::Rgb32: return ConvertRgb32Row;
    default: return nullptr;
    }
}
