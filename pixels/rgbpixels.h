// The RGB to YUY2 arithmetic of the vector kernels: bt601limited.h in 16-bit
// lanes, the same steps at every vector width. Lanes supplies the vector type
// and its operations; each kernel file gives its own, in an anonymous
// namespace, so that code compiled for one instruction set never stands in
// for another's.
#pragma once

#include "bt601limited.h"
#include "toyuy2rows.h"

namespace rgbpixels {

// low in the even words, high in the odd ones.
template <typename Lanes>
typename Lanes::Vector WordPairs(int low, int high) {
    return Lanes::Dwords(static_cast<int>((static_cast<unsigned>(high) << 16) | (static_cast<unsigned>(low) & 0xFFFF)));
}

// The matrix's factors and constants, set up once a process (Instance): read
// from memory, the factors stay multiplies, where the compiler would turn a
// multiply by a constant into a longer chain of shifts and adds.
template <typename Lanes>
struct CRgbMatrix {
    using Vector = typename Lanes::Vector;
    Vector lumaRed, lumaGreen, lumaBlue, lumaBias;
    // U in each pair's first word, V in its second, as YUY2 lays them.
    Vector chromaRed, chromaGreen, chromaBlue, chromaBias;

    static const CRgbMatrix& Instance() {
        using namespace bt601limited;
        static const CRgbMatrix matrix = {
            Lanes::Words(kLumaRed),
            Lanes::Words(kLumaGreen),
            Lanes::Words(kLumaBlue),
            Lanes::Words(kLumaBias),
            WordPairs<Lanes>(kCbRed, kCrRed),
            WordPairs<Lanes>(kCbGreen, kCrGreen),
            WordPairs<Lanes>(kCbBlue, kCrBlue),
            Lanes::Words(kChromaBias),
        };
        return matrix;
    }
};

// The sum of each pixel pair in both of its words.
template <typename Lanes>
typename Lanes::Vector PairSums(typename Lanes::Vector words) {
    return Lanes::Add(words, Lanes::SwapWordPairs(words));
}

// (a * ca + b * cb + c * cc + bias) >> 8 in 16-bit lanes: the sums lie in
// 0-65535 (see bt601limited.h), so the lanes' wrap-around is exact.
template <typename Lanes>
typename Lanes::Vector WeightedSum(typename Lanes::Vector a, typename Lanes::Vector ca, typename Lanes::Vector b,
                                   typename Lanes::Vector cb, typename Lanes::Vector c, typename Lanes::Vector cc,
                                   typename Lanes::Vector bias) {
    const typename Lanes::Vector sum = Lanes::Add(Lanes::Add(Lanes::Multiply(a, ca), Lanes::Multiply(b, cb)),
                                                  Lanes::Add(Lanes::Multiply(c, cc), bias));
    return Lanes::ShiftRightWords(sum, 8);
}

// pixels0 and pixels1 hold B G R X pixels, 32 bits each; returns their YUY2
// in the order PackDwords leaves them.
template <typename Lanes>
typename Lanes::Vector Yuy2OfRgbPixels(const CRgbMatrix<Lanes>& m, typename Lanes::Vector pixels0,
                                       typename Lanes::Vector pixels1) {
    const typename Lanes::Vector blue = Lanes::ChannelWordsOf(pixels0, pixels1, 0);
    const typename Lanes::Vector green = Lanes::ChannelWordsOf(pixels0, pixels1, 1);
    const typename Lanes::Vector red = Lanes::ChannelWordsOf(pixels0, pixels1, 2);
    const typename Lanes::Vector luma =
        WeightedSum<Lanes>(red, m.lumaRed, green, m.lumaGreen, blue, m.lumaBlue, m.lumaBias);
    const typename Lanes::Vector chroma =
        WeightedSum<Lanes>(PairSums<Lanes>(red), m.chromaRed, PairSums<Lanes>(green), m.chromaGreen,
                           PairSums<Lanes>(blue), m.chromaBlue, m.chromaBias);
    return Lanes::Or(luma, Lanes::ShiftLeftWords(chroma, 8));
}

// An RGB32 row into YUY2 in 16-byte registers, eight pixels a block; the
// lanes decide how the channels are taken out.
template <typename Lanes>
void ConvertRgb32Row(const CSourceRow& row, LONG width, BYTE* dest) {
    const CRgbMatrix<Lanes>& matrix = CRgbMatrix<Lanes>::Instance();
    ConvertRowInBlocks<CPictureFormat::Rgb32, 8>(row, width, dest, [&](const CSourceRow& source, LONG x) {
        const BYTE* in = source.plane[0] + x * 4;
        Lanes::Store(dest + x * 2, Yuy2OfRgbPixels<Lanes>(matrix, Lanes::Load(in), Lanes::Load(in + 16)));
    });
}

}  // namespace rgbpixels
