// RGB to YUV with the BT.601 matrix for limited-range video (Y 16-235, U and
// V 16-240), in fixed point with 8 fractional bits: the inverse of the
// consumers' YUV to RGB matrix (298, 409, 100, 208, 516 over 256), so that a
// YUY2 picture taken to RGB and back moves no byte by more than 1.
//   Y = (66 R + 129 G + 25 B + 128) / 256 + 16
//   U = (-38 R - 74 G + 112 B + 128) / 256 + 128
//   V = (112 R - 94 G - 18 B + 128) / 256 + 128
// each quotient rounded down, U and V from the average of a pixel pair. The
// average is not rounded: U and V take the pair's sums with half the
// coefficients. The offsets are folded into the rounding constants, so every
// sum below lies in 0-65535 before its shift: the vector paths compute them
// in 16-bit lanes and give exactly these bytes.
#pragma once

namespace bt601limited {

constexpr int kLumaRed = 66, kLumaGreen = 129, kLumaBlue = 25;
constexpr int kLumaBias = 16 * 256 + 128;
// Halves of -38, -74, 112 and of 112, -94, -18, for the sums of two pixels.
constexpr int kCbRed = -19, kCbGreen = -37, kCbBlue = 56;
constexpr int kCrRed = 56, kCrGreen = -47, kCrBlue = -9;
constexpr int kChromaBias = 128 * 256 + 128;

constexpr unsigned char LumaOf(int red, int green, int blue) {
    return static_cast<unsigned char>((kLumaRed * red + kLumaGreen * green + kLumaBlue * blue + kLumaBias) >> 8);
}

// From the sums of the pair's two pixels, each 0-510.
constexpr unsigned char CbOf(int redSum, int greenSum, int blueSum) {
    return static_cast<unsigned char>((kCbRed * redSum + kCbGreen * greenSum + kCbBlue * blueSum + kChromaBias) >> 8);
}
constexpr unsigned char CrOf(int redSum, int greenSum, int blueSum) {
    return static_cast<unsigned char>((kCrRed * redSum + kCrGreen * greenSum + kCrBlue * blueSum + kChromaBias) >> 8);
}

}  // namespace bt601limited
