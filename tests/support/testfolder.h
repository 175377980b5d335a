#pragma once
// Temporary folders for tests, and what they ask of the file system.

#include <windows.h>

#include <string>
#include <vector>

// A new folder in the temp folder, "<tag>-<process id>-<counter>", removed
// with everything in it when the object goes. Entered, it is the current
// directory while it lives, so that relative names put their files there;
// the previous current directory comes back at the end.
class CTestFolder {
public:
    enum Mode { kStay, kEnter };
    explicit CTestFolder(const wchar_t* tag, Mode mode = kStay);
    ~CTestFolder();
    CTestFolder(const CTestFolder&) = delete;
    CTestFolder& operator=(const CTestFolder&) = delete;

    // The folder was made, and entered when asked.
    bool Valid() const { return m_valid; }
    const std::wstring& Path() const { return m_path; }
    std::wstring Child(const wchar_t* name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
    std::wstring m_previous;  // the current directory before, when entered
    bool m_valid = false;
};

// Deletes path with everything below it, read-only files too.
void RemoveTree(const std::wstring& path);
bool PathExists(const std::wstring& path);
// The whole file at path (under 1 GiB) into *bytes; false when it cannot be read.
bool ReadWholeFile(const std::wstring& path, std::vector<BYTE>* bytes);
