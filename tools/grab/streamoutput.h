// Where a stream of frames goes: a file made anew, or standard output ("-").
// Written through the handle with WriteFile, so that no C runtime text mode
// or buffer touches the bytes and each frame is out once Write returns.
#pragma once

#include <windows.h>

#include <string>

#include "scopedhandle.h"

// Write's result when the reader of the pipe has closed it.
constexpr HRESULT kStreamClosed = HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE);

class CStreamOutput {
public:
    // "-" takes standard output, which must not be a console; any other path
    // is made anew as a file. An existing file that holds data is refused,
    // or with overwrite removed first, unless it is a link or has other
    // names: what it points to is never written.
    HRESULT Open(const std::wstring& path, bool overwrite, std::string& error);

    // Writes bytes whole. kStreamClosed, with error, when the reader has gone.
    HRESULT Write(const void* data, size_t bytes, std::string& error);

    // Bytes written whole or in part, from the start.
    ULONGLONG Written() const { return m_written; }
    // For a run that stopped early: a file keeps its first bytes bytes, and
    // none deletes it; standard output stays as it is.
    void Keep(ULONGLONG bytes);

    bool IsStandardOutput() const { return m_standard; }
    // "standard output" or the file's path, for messages.
    const std::string& Name() const { return m_name; }

private:
    HRESULT RemoveEarlierFile(bool overwrite, DWORD& disposition, std::string& error);
    HANDLE Handle() const { return m_standard ? m_standardHandle : m_file.Get(); }

    CFileHandle m_file;
    HANDLE m_standardHandle = nullptr;  // not ours to close
    bool m_standard = false;
    std::wstring m_path;
    std::string m_name;
    ULONGLONG m_written = 0;
};
