/*
 * Makes frames that can be checked on arrival: FillTestFrame writes the pattern first, then the
 * index and the pattern's checksum into the 8 bytes before it, and ReadTestFrame computes the
 * checksum again. The checksum does not cover the index.
 */
#include "testframe.h"

#include <cstring>

namespace {

const long kHeaderBytes = 8;

DWORD Checksum(const BYTE* p, long length) {
    // FNV-1a: every byte and its position count.
    DWORD hash = 2166136261u;
    for (long i = 0; i < length; ++i) hash = (hash ^ p[i]) * 16777619u;
    return hash;
}

}  // namespace

void FillTestFrame(BYTE* pData, long length, LONG index) {
    if (!pData || length < kHeaderBytes) return;
    // The i >> 8 term keeps the pattern from repeating every 256 bytes. Index 1 gives byte 8 the
    // value 31 + 56 + 0 = 87.
    for (long i = kHeaderBytes; i < length; ++i)
        pData[i] = static_cast<BYTE>(index * 31 + i * 7 + (i >> 8));
    const DWORD sum = Checksum(pData + kHeaderBytes, length - kHeaderBytes);
    memcpy(pData, &index, 4);
    memcpy(pData + 4, &sum, 4);
}

bool ReadTestFrame(const BYTE* pData, long length, LONG* pIndex) {
    if (!pData || length < kHeaderBytes) return false;
    DWORD sum = 0;
    memcpy(&sum, pData + 4, 4);
    if (sum != Checksum(pData + kHeaderBytes, length - kHeaderBytes)) return false;
    if (pIndex) memcpy(pIndex, pData, 4);
    return true;
}
