// The sink's COM class: the module registers and serves it, and a consumer
// makes the sink by it.
#pragma once

#include <windows.h>

// {6B2E41D7-3C95-4A08-9F1E-72D0C58A3B64}
extern const CLSID CLSID_TavrinFrameSink;
