/*
 * Builds a media type around a bitmap header of the given depth and size, pointing it at its own
 * format block on each request.
 */
#include "testvideotype.h"

CTestVideoType::CTestVideoType(WORD bitCount, LONG width, LONG height) {
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biBitCount = bitCount;
    format.bmiHeader.biPlanes = 1;
    type.cbFormat = sizeof format;
}

const AM_MEDIA_TYPE* CTestVideoType::Type() {
    type.pbFormat = reinterpret_cast<BYTE*>(&format);
    return &type;
}
