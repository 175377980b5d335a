// Helpers shared by the frame hand-off tests.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

#include <string>
#include <vector>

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

// A name unique to this process and call, usable for files and kernel objects.
std::string UniqueName(const char* tag);
std::wstring Widen(const std::string& text);

// A fresh folder under the temp path, made the current directory while it
// lives, so that relative channel names put their files there. Removed with
// all its files on destruction.
class CScratchFolder {
public:
    CScratchFolder();
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_previous;
};

bool FileExists(const char* path);
// Size of the file at path, or -1 when it cannot be opened.
LONGLONG FileSizeOf(const char* path);
bool WriteWholeFile(const char* path, const std::vector<BYTE>& bytes);
bool ReadWholeFile(const char* path, std::vector<BYTE>* bytes);

// Handles this process holds, or -1 where the runtime does not report them.
long CountProcessHandles();

// Full path of a program that sits next to the running test program.
std::wstring SiblingProgramPath(const wchar_t* fileName);
