// The RGB to YUY2 arithmetic of the vector kernels: bt601limited.h in 16-bit
// lanes, the same steps at every vector width. Lanes supplies the vector type
// and its operations; each kernel file gives its own, in an anonymous
// namespace, so that code compiled for one instruction set never stands in
// for another's.
#pragma once

#include "bt601limited.h"

namespace rgbpixels {

// Each pixel's channel at bit shift of its 32 bits, as words.
template <typename Lanes>
typename Lanes::Vector ChannelWords(typename Lanes::Vector pixels0, typename Lanes::Vector pixels1, int shift) {
    const typename Lanes::Vector byteMask = Lanes::Dwords(0xFF);
    return Lanes::PackDwords(Lanes::And(Lanes::ShiftRightDwords(pixels0, shift), byteMask),
                             Lanes::And(Lanes::ShiftRightDwords(pixels1, shift), byteMask));
}

// The sum of each pixel pair in both of its words.
template <typename Lanes>
typename Lanes::Vector PairSums(typename Lanes::Vector words) {
    return Lanes::Add(words, Lanes::SwapWordPairs(words));
}

// low in the even words, high in the odd ones.
template <typename Lanes>
typename Lanes::Vector WordPairs(int low, int high) {
    return Lanes::Dwords(static_cast<int>((static_cast<unsigned>(high) << 16) | (static_cast<unsigned>(low) & 0xFFFF)));
}

// (a * ca + b * cb + c * cc + bias) >> 8 in 16-bit lanes: the sums lie in
// 0-65535 (see bt601limited.h), so the lanes' wrap-around is exact.
template <typename Lanes>
typename Lanes::Vector WeightedSum(typename Lanes::Vector a, typename Lanes::Vector ca, typename Lanes::Vector b,
                                   typename Lanes::Vector cb, typename Lanes::Vector c, typename Lanes::Vector cc,
                                   int bias) {
    const typename Lanes::Vector sum = Lanes::Add(Lanes::Add(Lanes::Multiply(a, ca), Lanes::Multiply(b, cb)),
                                                  Lanes::Add(Lanes::Multiply(c, cc), Lanes::Words(bias)));
    return Lanes::ShiftRightWords(sum, 8);
}

// pixels0 and pixels1 hold B G R X pixels, 32 bits each; returns their YUY2
// in the order PackDwords leaves them.
template <typename Lanes>
typename Lanes::Vector Yuy2OfRgbPixels(typename Lanes::Vector pixels0, typename Lanes::Vector pixels1) {
    using namespace bt601limited;
    const typename Lanes::Vector blue = ChannelWords<Lanes>(pixels0, pixels1, 0);
    const typename Lanes::Vector green = ChannelWords<Lanes>(pixels0, pixels1, 8);
    const typename Lanes::Vector red = ChannelWords<Lanes>(pixels0, pixels1, 16);
    const typename Lanes::Vector luma = WeightedSum<Lanes>(red, Lanes::Words(kLumaRed), green, Lanes::Words(kLumaGreen),
                                                           blue, Lanes::Words(kLumaBlue), kLumaBias);
    // U in each pair's first word, V in its second, as YUY2 lays them.
    const typename Lanes::Vector chroma =
        WeightedSum<Lanes>(PairSums<Lanes>(red), WordPairs<Lanes>(kCbRed, kCrRed), PairSums<Lanes>(green),
                           WordPairs<Lanes>(kCbGreen, kCrGreen), PairSums<Lanes>(blue),
                           WordPairs<Lanes>(kCbBlue, kCrBlue), kChromaBias);
    return Lanes::Or(luma, Lanes::ShiftLeftWords(chroma, 8));
}

}  // namespace rgbpixels
