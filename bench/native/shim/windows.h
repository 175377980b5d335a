// The few Win32 names the pixel conversions use, for building them on
// another platform: their types, and the processor-feature query that
// chooses their vector path (processorfeatures.cpp answers it from CPUID).
#pragma once

#include <cstdint>

using BYTE = unsigned char;
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
using DWORD = std::uint32_t;
using BOOL = int;

BOOL IsProcessorFeaturePresent(DWORD feature);
