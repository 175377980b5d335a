// The few Win32 names the pixel conversions use, for building them on
// another platform: their types.
#pragma once

#include <cstdint>

using BYTE = unsigned char;
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
