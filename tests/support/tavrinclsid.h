#pragma once
// The class the tests expect Tavrin.ax to serve, stated here rather than
// taken from the module's sources.

#include <windows.h>

// {6B2E41D7-3C95-4A08-9F1E-72D0C58A3B64}
extern const CLSID kTavrinClsid;
