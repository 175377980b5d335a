#pragma once
// Frames that tell which source sent them, so that a consumer can check that
// every frame it is handed comes from the one source that holds the channel.

#include <windows.h>

#include "testsource.h"

// Frame i of source s carries the test frame number s * kSourceSpan + i.
constexpr LONG kSourceSpan = 1000000;

// A filler (testsource.h) that numbers the frames of source s so.
TestFrameFiller TagFramesWithSource(LONG source);
// The source of a frame numbered index.
inline LONG SourceOfFrame(LONG index) { return index / kSourceSpan; }
