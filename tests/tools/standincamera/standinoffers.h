// What the stand-in capture device offers: one class per configuration, so
// that each can be registered as a device of its own, and the picture it
// delivers, so that a test can check frames of it.
#pragma once

#include <windows.h>

// Unconfigurable: a pin without IAMStreamConfig, whose media types are all
// there is to choose from.
enum class CStandInOffer { Nv12, Mjpeg, Sizes, Unusable, Unconfigurable };

// {7C1E4A52-93D0-4B6E-A2F5-0D8B3C6E91A0}, the last byte the offer's number.
inline CLSID StandInCameraClsid(CStandInOffer offer) {
    return {0x7c1e4a52, 0x93d0, 0x4b6e, {0xa2, 0xf5, 0x0d, 0x8b, 0x3c, 0x6e, 0x91, static_cast<BYTE>(0xa0 + static_cast<int>(offer))}};
}

// Luma of pixel (x, y) in frame n; the chroma is the same everywhere, so
// that every 4:2:0 and 4:2:2 layout of the picture gives the same YUY2.
inline BYTE StandInLuma(LONG x, LONG y, LONG n) { return static_cast<BYTE>(x + 3 * y + 5 * n); }
constexpr BYTE kStandInU = 90;
constexpr BYTE kStandInV = 160;
