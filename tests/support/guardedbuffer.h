#pragma once
// Buffers whose first byte past the end (or before the start) faults, for the
// tests of code that reads and writes pictures and text in place.

#include <windows.h>

#include <cstddef>

// Memory of exactly size bytes between two PAGE_NOACCESS pages, flush against
// one of them, so that touching a byte past the end (or before the start)
// faults at once.
class CGuardedBuffer {
public:
    enum Placement { kFlushEnd, kFlushStart };
    explicit CGuardedBuffer(size_t size, Placement placement = kFlushEnd);
    ~CGuardedBuffer();
    CGuardedBuffer(const CGuardedBuffer&) = delete;
    CGuardedBuffer& operator=(const CGuardedBuffer&) = delete;

    BYTE* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // Fills the buffer with a pattern in which nearby offsets differ.
    void FillPattern(BYTE seed);

private:
    BYTE* m_base = nullptr;
    BYTE* m_data = nullptr;
    size_t m_size = 0;
};
