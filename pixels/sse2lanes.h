// 128-bit lanes for the vector kernels' shared arithmetic (rgbpixels.h and
// yuvpixels.h), the loads and stores of the SSE2 and SSSE3 kernels, and the
// shuffle that the SSSE3 and AVX2 kernels reorder packed 4:2:2 with.
// Internal linkage: each kernel file is compiled for its own instruction set.
#pragma once

#include <emmintrin.h>

#include "toyuy2.h"

namespace {

struct CSse2Lanes {
    using Vector = __m128i;
    static Vector Load(const BYTE* source) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)); }
    static void Store(BYTE* dest, Vector value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), value); }
    // A streaming store past the caches; dest lies on 16 bytes.
    static void Stream(BYTE* dest, Vector value) { _mm_stream_si128(reinterpret_cast<__m128i*>(dest), value); }
    static Vector Words(int value) { return _mm_set1_epi16(static_cast<short>(value)); }
    static Vector Dwords(int value) { return _mm_set1_epi32(value); }
    static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector Add(Vector a, Vector b) { return _mm_add_epi16(a, b); }
    static Vector Multiply(Vector a, Vector b) { return _mm_mullo_epi16(a, b); }
    static Vector ShiftRightWords(Vector a, int bits) { return _mm_srli_epi16(a, bits); }
    static Vector ShiftRightSignedWords(Vector a, int bits) { return _mm_srai_epi16(a, bits); }
    static Vector ShiftLeftWords(Vector a, int bits) { return _mm_slli_epi16(a, bits); }
    static Vector ShiftRightDwords(Vector a, int bits) { return _mm_srli_epi32(a, bits); }
    static Vector PackDwords(Vector a, Vector b) { return _mm_packs_epi32(a, b); }
    static Vector SwapWordPairs(Vector a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xB1), 0xB1); }
    // Byte channel of each 32-bit pixel of pixels0 and pixels1 as words, in
    // the order PackDwords leaves them.
    static Vector ChannelWordsOf(Vector pixels0, Vector pixels1, int channel) {
        const Vector byteMask = Dwords(0xFF);
        return PackDwords(And(ShiftRightDwords(pixels0, 8 * channel), byteMask),
                          And(ShiftRightDwords(pixels1, 8 * channel), byteMask));
    }
    // Words limited to 0-255 as bytes, a's then b's (per 128-bit lane).
    static Vector PackBytes(Vector a, Vector b) { return _mm_packus_epi16(a, b); }
    static Vector AverageBytes(Vector a, Vector b) { return _mm_avg_epu8(a, b); }
    static Vector UnpackLowBytes(Vector a, Vector b) { return _mm_unpacklo_epi8(a, b); }
    static Vector UnpackHighBytes(Vector a, Vector b) { return _mm_unpackhi_epi8(a, b); }

    // The YUY2 pixels of a register in the order the packing steps of
    // yuvpixels.h leave in pixel order: as loaded.
    static Vector ArrangeYuy2(Vector yuy2) { return yuy2; }
    // Each pixel's Y, U and V as words.
    struct YuvPixels {
        Vector y, u, v;
    };
    static YuvPixels SplitYuy2(Vector yuy2) {
        const Vector chroma = _mm_srli_epi16(yuy2, 8);  // U V U V
        return {_mm_and_si128(yuy2, _mm_set1_epi16(0x00FF)),
                _mm_shufflehi_epi16(_mm_shufflelo_epi16(chroma, 0xA0), 0xA0),
                _mm_shufflehi_epi16(_mm_shufflelo_epi16(chroma, 0xF5), 0xF5)};
    }
    // luma Y + chroma U, and luma Y + chroma V, per pixel.
    struct PairFactor {
        Vector luma, chroma;
    };
    static PairFactor PairFactorOf(int luma, int chroma) { return {Words(luma), Words(chroma)}; }
    static Vector DotU(const YuvPixels& p, const PairFactor& f) {
        return Add(Multiply(p.y, f.luma), Multiply(p.u, f.chroma));
    }
    static Vector DotV(const YuvPixels& p, const PairFactor& f) {
        return Add(Multiply(p.y, f.luma), Multiply(p.v, f.chroma));
    }

    // The 128-bit parts of a register, in order; their count.
    static constexpr int kChunks = 1;
    static void SplitChunks(Vector value, __m128i* chunks) { chunks[0] = value; }
    // Four four-byte pixels as 12 bytes, the rest zero.
    static __m128i CompactPixels(__m128i pixels) {
        const __m128i first = _mm_setr_epi8(-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        const __m128i second = _mm_slli_si128(first, 3);
        const __m128i third = _mm_slli_si128(first, 6);
        const __m128i fourth = _mm_slli_si128(first, 9);
        return _mm_or_si128(
            _mm_or_si128(_mm_and_si128(pixels, first), _mm_and_si128(_mm_srli_si128(pixels, 1), second)),
            _mm_or_si128(_mm_and_si128(_mm_srli_si128(pixels, 2), third),
                         _mm_and_si128(_mm_srli_si128(pixels, 3), fourth)));
    }

};

// Four registers of 12 bytes each (the rest zero) as 48 bytes at out.
inline void StoreTwelveByteChunks(BYTE* out, const __m128i c[4]) {
    CSse2Lanes::Store(out, _mm_or_si128(c[0], _mm_slli_si128(c[1], 12)));
    CSse2Lanes::Store(out + 16, _mm_or_si128(_mm_srli_si128(c[1], 4), _mm_slli_si128(c[2], 8)));
    CSse2Lanes::Store(out + 32, _mm_or_si128(_mm_srli_si128(c[2], 8), _mm_slli_si128(c[3], 4)));
}

// For _mm_shuffle_epi8 on four V U Y A pixels: their Y bytes into the even
// bytes of a YUY2 half row, and from the pairs' averages (each pixel's dword
// holding its pair's) the U and V bytes into the odd ones; the high half zero.
inline __m128i AyuvLumaOrder() { return _mm_setr_epi8(2, -1, 6, -1, 10, -1, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1); }
inline __m128i AyuvChromaOrder() {
    return _mm_setr_epi8(-1, 1, -1, 0, -1, 9, -1, 8, -1, -1, -1, -1, -1, -1, -1, -1);
}

// The byte order that takes each packed 4:2:2 pair of format to Y0 U Y1 V.
inline __m128i PairOrderOf(CPictureFormat format) {
    return format == CPictureFormat::Uyvy ? _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)
                                          : _mm_setr_epi8(0, 3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13);
}

}  // namespace
