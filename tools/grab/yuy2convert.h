// YUY2 to RGB with the BT.601 matrix for limited-range video (Y 16-235,
// Cb and Cr 16-240).
#pragma once

#include <windows.h>

// Converts width x height pixels from source (rows of sourceRowBytes bytes,
// Y0 U Y1 V per pixel pair) into rgb, 3 bytes per pixel (R, G, B), rows of
// width * 3 bytes. An odd last column takes the chroma of its pair.
void ConvertYuy2ToRgb(const BYTE* source, LONG width, LONG height, LONG sourceRowBytes, BYTE* rgb);

// The same into the layout of a 24-bit device-independent bitmap: 3 bytes per
// pixel in the order B, G, R, rows of bgrRowBytes bytes (padding untouched).
void ConvertYuy2ToBgr(const BYTE* source, LONG width, LONG height, LONG sourceRowBytes, BYTE* bgr,
                      LONG bgrRowBytes);
