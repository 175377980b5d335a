// Test AVI files made by the runtime's AVI Mux from the built-in pattern.
#pragma once

#include <windows.h>

#include <string>

// Records frames 0 to frames - 1 of the test pattern at width x height as an
// uncompressed YUY2 AVI at path: pattern source -> AVI Mux (CLSID_AviDest)
// -> CStreamFileWriter. error says why on failure.
HRESULT RecordPatternAvi(const std::wstring& path, LONG width, LONG height, unsigned long frames,
                         std::string& error);
