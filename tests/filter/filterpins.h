#pragma once
// The pins of a filter in a graph: found by direction and type, and whether
// one is connected.

#include <windows.h>
#include <strmif.h>

// The first pin of a filter, referenced for the caller; null if none.
IPin* FirstPin(IBaseFilter* filter);
// The first output pin of filter that offers video, referenced for the caller; null if none.
IPin* FindVideoOutput(IBaseFilter* filter);
bool IsPinConnected(IPin* pin);
