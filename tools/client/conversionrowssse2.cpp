// The SSE2 rows: 16 pixels a step in 16-bit lanes. The matrix is split as
// 298 = 256 + 42, 409 = 256 + 153, -208 = -256 + 48 and 516 = 512 + 4, so
// that (c + k) >> 8 becomes a whole part plus (small sum) >> 8, which stays
// within 16 bits and floors alike: the reference's bytes exactly.
#include <emmintrin.h>

#include "conversionrows.h"

namespace {

constexpr int kLumaRest = kLumaFactor - 256;
constexpr int kRedRest = kRedFromV - 256;
// Positive because green's whole part takes away a full e: -208e is -256e + 48e.
constexpr int kGreenRest = 256 - kGreenFromV;
constexpr int kBlueRest = kBlueFromU - 512;
// Keeps the leftover factors small enough for signed 16-bit sums. With the factors above, red is
// largest at 239 * 42 + 127 * 153 = 29469 before rounding, below the limit of 32767.
static_assert(kLumaRest >= 0 && kLumaRest < 64 && kRedRest >= 0 && kRedRest < 160 && kGreenRest >= 0 &&
                  kGreenRest < 64 && kBlueRest >= 0 && kBlueRest < 16 && kGreenFromU < 128,
              "the 16-bit split holds for these factors only");

constexpr int kStep = 16;  // pixels a step

// The unaligned forms are used because callers may pass rows that start at any address.
__m128i Load(const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(BYTE* p, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value); }

// 16 four-byte pixels first, second, third, 255, in four registers.
void Interleave(__m128i first, __m128i second, __m128i third, __m128i out[4]) {
    const __m128i opaque = _mm_set1_epi8(-1);
    // Bytes are zipped into first-second and third-255 pairs, then the pairs are zipped as 16-bit
    // units into whole pixels. Pixels 0-3 end up in out[0] and pixels 12-15 in out[3].
    const __m128i lowPairs = _mm_unpacklo_epi8(first, second);
    const __m128i highPairs = _mm_unpackhi_epi8(first, second);
    const __m128i lowRest = _mm_unpacklo_epi8(third, opaque);
    const __m128i highRest = _mm_unpackhi_epi8(third, opaque);
    out[0] = _mm_unpacklo_epi16(lowPairs, lowRest);
    out[1] = _mm_unpackhi_epi16(lowPairs, lowRest);
    out[2] = _mm_unpacklo_epi16(highPairs, highRest);
    out[3] = _mm_unpackhi_epi16(highPairs, highRest);
}

// Selects the three bytes from first on: ByteMask(3) keeps bytes 3, 4 and 5. first must not exceed
// 13, or the loop would leave the array.
__m128i ByteMask(int first) {
    alignas(16) BYTE mask[16] = {};
    for (int i = first; i < first + 3; ++i) mask[i] = 0xFF;
    return _mm_load_si128(reinterpret_cast<const __m128i*>(mask));
}

// Four four-byte pixels as 12 bytes, the rest zero.
__m128i Compact(__m128i pixels, const __m128i masks[4]) {
    // Pixel i starts at byte 4i and belongs at 3i, so it moves down by i bytes: pixel 2 goes from
    // byte 8 to byte 6. The masks cut away the fourth bytes and the neighbours, and the zero bytes
    // 12-15 are what lets the caller join blocks with OR.
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(pixels, masks[0]),
                                     _mm_and_si128(_mm_srli_si128(pixels, 1), masks[1])),
                        _mm_or_si128(_mm_and_si128(_mm_srli_si128(pixels, 2), masks[2]),
                                     _mm_and_si128(_mm_srli_si128(pixels, 3), masks[3])));
}

// How each target lays the B, G and R bytes of 16 pixels.
struct CBgra32Store {
    static constexpr int kPixelBytes = 4;
    void operator()(BYTE* out, __m128i b, __m128i g, __m128i r) const {
        __m128i pixels[4];
        Interleave(b, g, r, pixels);
        for (int i = 0; i < 4; ++i) Store(out + 16 * i, pixels[i]);
    }
};

template <bool blueFirst>
struct CThreeByteStore {
    static constexpr int kPixelBytes = 3;
    __m128i masks[4] = {ByteMask(0), ByteMask(3), ByteMask(6), ByteMask(9)};
    void operator()(BYTE* out, __m128i b, __m128i g, __m128i r) const {
        __m128i pixels[4];
        // Only the order given to Interleave differs between the two layouts; the packing below is
        // shared.
        if (blueFirst)
            Interleave(b, g, r, pixels);
        else
            Interleave(r, g, b, pixels);
        __m128i c[4];
        for (int i = 0; i < 4; ++i) c[i] = Compact(pixels[i], masks);
        // Joins four blocks of 12 bytes into 48 without gaps: 12 bytes of c[0] with 4 of c[1],
        // then 8 of c[1] with 8 of c[2], then 4 of c[2] with 12 of c[3]. That is exactly 16
        // pixels, so nothing is written past them.
        Store(out, _mm_or_si128(c[0], _mm_slli_si128(c[1], 12)));
        Store(out + 16, _mm_or_si128(_mm_srli_si128(c[1], 4), _mm_slli_si128(c[2], 8)));
        Store(out + 32, _mm_or_si128(_mm_srli_si128(c[2], 8), _mm_slli_si128(c[3], 4)));
    }
};

// One channel of 8 pixels: whole + (luma + rest) >> 8, as words.
__m128i Channel(__m128i luma, __m128i rest, __m128i whole) {
    // The shift is arithmetic, so negative sums round down as in the unsplit formula. With y = 219
    // and no chroma, leaving rounding aside, 219 * 42 = 9198 gives 35, and 35 + 219 = 254, the
    // same as (298 * 219) >> 8.
    return _mm_add_epi16(_mm_srai_epi16(_mm_add_epi16(luma, rest), 8), whole);
}

// The matrix for 16 pixels a step; the chroma terms once per pair, then
// spread over both pixels of it. The rows' ends go to rest.
template <class StorePixels>
void PixelRow(const BYTE* yuy2, LONG width, BYTE* out, CPixelRow rest) {
    const StorePixels store;
    const __m128i lowWords = _mm_set1_epi16(0x00FF);
    const __m128i lowDwords = _mm_set1_epi32(0xFFFF);
    const __m128i offset = _mm_set1_epi16(128);
    const __m128i rounding = _mm_set1_epi16(kMatrixRounding);
    LONG x = 0;
    // Runs only while 16 whole pixels, 32 input bytes, remain, so the loads stay within the row.
    for (; x + kStep <= width; x += kStep) {
        const __m128i halves[2] = {Load(yuy2 + 2 * x), Load(yuy2 + 2 * x + 16)};
        const __m128i chroma0 = _mm_srli_epi16(halves[0], 8);  // U V U V as words
        const __m128i chroma1 = _mm_srli_epi16(halves[1], 8);
        // Each chroma register holds U in the low word and V in the high word of a dword. Masking
        // picks U for d and the shift below picks V for e, eight pairs each. The values are at
        // most 255, so the signed pack cannot saturate.
        const __m128i d = _mm_sub_epi16(
            _mm_packs_epi32(_mm_and_si128(chroma0, lowDwords), _mm_and_si128(chroma1, lowDwords)), offset);
        const __m128i e = _mm_sub_epi16(_mm_packs_epi32(_mm_srli_epi32(chroma0, 16), _mm_srli_epi32(chroma1, 16)),
                                        offset);
        const __m128i redRest = _mm_add_epi16(_mm_mullo_epi16(e, _mm_set1_epi16(kRedRest)), rounding);
        const __m128i greenRest = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(d, _mm_set1_epi16(-kGreenFromU)),
                                                              _mm_mullo_epi16(e, _mm_set1_epi16(kGreenRest))),
                                                rounding);
        const __m128i blueRest = _mm_add_epi16(_mm_mullo_epi16(d, _mm_set1_epi16(kBlueRest)), rounding);
        // The whole part of blue: 512 / 256 = 2 times d.
        const __m128i twiceD = _mm_add_epi16(d, d);
        __m128i b[2], g[2], r[2];
        for (int h = 0; h < 2; ++h) {
            // Ranges from -16 to 239, so the words must be treated as signed from here on.
            const __m128i y = _mm_sub_epi16(_mm_and_si128(halves[h], lowWords), _mm_set1_epi16(16));
            const __m128i luma = _mm_mullo_epi16(y, _mm_set1_epi16(kLumaRest));
            // Pairs 0-3 for pixels 0-7, pairs 4-7 for pixels 8-15.
            const auto spread = [h](__m128i pairs) {
                // Doubles each pair's value, so that pair 0 serves pixels 0 and 1, pair 1 pixels 2
                // and 3, and so on.
                return h == 0 ? _mm_unpacklo_epi16(pairs, pairs) : _mm_unpackhi_epi16(pairs, pairs);
            };
            const __m128i pixelE = spread(e);
            r[h] = Channel(luma, spread(redRest), _mm_add_epi16(y, pixelE));
            g[h] = Channel(luma, spread(greenRest), _mm_sub_epi16(y, pixelE));
            b[h] = Channel(luma, spread(blueRest), _mm_add_epi16(y, spread(twiceD)));
        }
        // The pack clamps each word to 0-255, so a sum of 300 becomes 255 and one of -20 becomes
        // 0.
        store(out + StorePixels::kPixelBytes * x, _mm_packus_epi16(b[0], b[1]), _mm_packus_epi16(g[0], g[1]),
              _mm_packus_epi16(r[0], r[1]));
    }
    // x is a multiple of 16 here, so the remainder starts on a pair boundary. A width of 40 takes
    // two steps and leaves 8 pixels; a width under 16 goes to rest entirely.
    if (x < width) rest(yuy2 + 2 * x, width - x, out + StorePixels::kPixelBytes * x);
}

void Bgra32Row(const BYTE* yuy2, LONG width, BYTE* out) {
    // The store type and the scalar row must describe the same layout, or the end of a row would
    // differ from its start.
    PixelRow<CBgra32Store>(yuy2, width, out, ScalarConversionRows().bgra32);
}
void Bgr24Row(const BYTE* yuy2, LONG width, BYTE* out) {
    PixelRow<CThreeByteStore<true>>(yuy2, width, out, ScalarConversionRows().bgr24);
}
void Rgb24Row(const BYTE* yuy2, LONG width, BYTE* out) {
    PixelRow<CThreeByteStore<false>>(yuy2, width, out, ScalarConversionRows().rgb24);
}

void Gray8Row(const BYTE* yuy2, LONG width, BYTE* out) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    LONG x = 0;
    for (; x + kStep <= width; x += kStep) {
        const BYTE* in = yuy2 + 2 * x;
        // The luma bytes are copied unchanged, without the matrix; they fit in a byte, so the pack
        // alters nothing.
        Store(out + x, _mm_packus_epi16(_mm_and_si128(Load(in), low), _mm_and_si128(Load(in + 16), low)));
    }
    if (x < width) ScalarConversionRows().gray8(yuy2 + 2 * x, width - x, out + x);
}

// The U V words of 8 pairs, averaged over the two rows.
void AveragedChroma(const BYTE* upper, const BYTE* lower, __m128i& first, __m128i& second) {
    // The average rounds up: 100 and 101 give 101. Luma bytes are averaged along with the chroma
    // and then shifted out, leaving U and V in alternate words.
    first = _mm_srli_epi16(_mm_avg_epu8(Load(upper), Load(lower)), 8);
    second = _mm_srli_epi16(_mm_avg_epu8(Load(upper + 16), Load(lower + 16)), 8);
}

void Nv12ChromaRow(const BYTE* upper, const BYTE* lower, LONG width, BYTE* uv) {
    LONG x = 0;
    for (; x + kStep <= width; x += kStep) {
        __m128i first, second;
        AveragedChroma(upper + 2 * x, lower + 2 * x, first, second);
        // Sixteen pixels have 8 pairs of U and V, 16 bytes in all, so the output offset equals x.
        Store(uv + x, _mm_packus_epi16(first, second));
    }
    if (x < width) ScalarConversionRows().nv12Chroma(upper + 2 * x, lower + 2 * x, width - x, uv + x);
}

void I420ChromaRow(const BYTE* upper, const BYTE* lower, LONG width, BYTE* u, BYTE* v) {
    const __m128i low = _mm_set1_epi32(0xFFFF);
    LONG x = 0;
    for (; x + kStep <= width; x += kStep) {
        __m128i first, second;
        AveragedChroma(upper + 2 * x, lower + 2 * x, first, second);
        const __m128i us = _mm_packs_epi32(_mm_and_si128(first, low), _mm_and_si128(second, low));
        const __m128i vs = _mm_packs_epi32(_mm_srli_epi32(first, 16), _mm_srli_epi32(second, 16));
        const __m128i both = _mm_packus_epi16(us, vs);  // 8 U bytes, then 8 V bytes
        // Stores 8 bytes only, as each plane advances by x / 2; a full 16-byte store would run
        // past this step's share.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), both);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_srli_si128(both, 8));
    }
    if (x < width)
        ScalarConversionRows().i420Chroma(upper + 2 * x, lower + 2 * x, width - x, u + x / 2, v + x / 2);
}

}  // namespace

// The initialisers must follow the order of CConversionRows's fields. The table is static, so the
// reference stays valid after the call.
const CConversionRows& Sse2ConversionRows() {
    static const CConversionRows rows = {Bgra32Row, Bgr24Row,      Rgb24Row,
                                         Gray8Row,  Nv12ChromaRow, I420ChromaRow};
    return rows;
}
