#pragma once
// Frame contents that tell frames apart and show damage.

#include <windows.h>

// Bytes 0 to 3 hold the frame index, bytes 4 to 7 a checksum of the rest, and
// the rest a pattern that depends on the index. length is at least 8.
void FillTestFrame(BYTE* pData, long length, LONG index);

// True when pData holds an undamaged test frame; *pIndex receives its index.
bool ReadTestFrame(const BYTE* pData, long length, LONG* pIndex);
