/*
 * Asks Windows for paths and swaps two environment variables for the life of an object: the
 * constructor saves and replaces them, the destructor puts them back.
 */
#include "tempfolders.h"

#include <windows.h>

std::wstring ShortPathOf(const std::wstring& path) {
    wchar_t shortPath[MAX_PATH * 2];
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath, ARRAYSIZE(shortPath));
    // A buffer too small makes the call return the size it needs, so a length at or past the
    // array's size means nothing usable was written.
    return length > 0 && length < ARRAYSIZE(shortPath) ? std::wstring(shortPath, length) : std::wstring();
}

std::wstring SystemTempFolder() {
    wchar_t windows[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows, length < MAX_PATH ? length : 0) + L"\\Temp";
}

CScopedTempFolder::CScopedTempFolder(const std::wstring& folder) {
    for (int i = 0; i < 2; ++i) {
        wchar_t value[MAX_PATH * 2];
        const DWORD length = GetEnvironmentVariableW(kNames[i], value, ARRAYSIZE(value));
        m_had[i] = length > 0 && length < ARRAYSIZE(value);
        if (m_had[i]) m_saved[i] = value;
        SetEnvironmentVariableW(kNames[i], folder.c_str());
    }
}

CScopedTempFolder::~CScopedTempFolder() {
    // A null value deletes the variable, so one that was absent before is absent again.
    for (int i = 0; i < 2; ++i) SetEnvironmentVariableW(kNames[i], m_had[i] ? m_saved[i].c_str() : nullptr);
}
