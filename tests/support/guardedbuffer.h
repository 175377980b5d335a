// Helpers shared by the frame hand-off tests.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

#include <functional>
#include <string>
#include <vector>

#include "testfolder.h"
#include "uniquename.h"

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

// A video media type whose format block is a VIDEOINFOHEADER held inside it.
struct CTestVideoType {
    CTestVideoType(WORD bitCount, LONG width, LONG height);
    const AM_MEDIA_TYPE* Type();

    VIDEOINFOHEADER format = {};
    AM_MEDIA_TYPE type = {};
};

bool FileExists(const char* path);
// Size of the file at path, or -1 when it cannot be opened.
LONGLONG FileSizeOf(const char* path);
bool WriteWholeFile(const char* path, const std::vector<BYTE>& bytes);

// Runs cycle once, so that what it sets up once for good is not counted, then
// ten times more. False where the runtime does not report handle counts; else
// *pLeaked receives the handles those ten runs left open.
bool CountLeakedHandles(const std::function<void()>& cycle, long* pLeaked);
