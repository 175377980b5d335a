// How the rows of a conversion's planes lie in memory, as both directions
// measure and walk them.
#pragma once

#include <windows.h>

#include <cstdint>

// The bytes that rows rows, pitch bytes apart, span: a plane's rows whole,
// the padding at their ends included, whichever way up they go (pitch < 0).
inline uint64_t SpanOfRows(LONGLONG rows, LONGLONG pitch) {
    return uint64_t(rows) * uint64_t(pitch < 0 ? -pitch : pitch);
}

// Source rows of sourcePixelBytes a pixel, sourcePitch bytes apart, and
// destination rows of destPixelBytes a pixel, destPitch bytes apart, that
// each lie end to end, top row first, are one long row of width * rows
// pixels: the same bytes, without a call and a row's end per row. True, with
// that row's pixels, where they are; false where the rows must go one by one,
// also where the long row is too long for the kernels, which count its bytes,
// at most 4 a pixel, in a LONG.
inline bool OneLongRow(LONG width, LONG rows, LONG sourcePitch, LONG sourcePixelBytes, LONG destPitch,
                       LONG destPixelBytes, LONG& pixels) {
    const LONGLONG all = LONGLONG(width) * rows;
    if (sourcePitch != LONGLONG(width) * sourcePixelBytes || destPitch != LONGLONG(width) * destPixelBytes ||
        all * 4 > 0x7FFFFFFF) {
        return false;
    }
    pixels = LONG(all);
    return true;
}
