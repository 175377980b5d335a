#pragma once
// Temp folders other than the test's own, where the consumer library may put
// a channel's folder: a path's short form, the Windows temp folder, and TMP
// and TEMP pointed elsewhere for a while.

#include <string>

// The short (8.3) form of an existing path; empty when the system gives none.
std::wstring ShortPathOf(const std::wstring& path);
// The Windows temp folder, without a separator.
std::wstring SystemTempFolder();

// TMP and TEMP point to folder while it lives, for this process and the
// programs it starts.
class CScopedTempFolder {
public:
    explicit CScopedTempFolder(const std::wstring& folder);
    ~CScopedTempFolder();
    CScopedTempFolder(const CScopedTempFolder&) = delete;
    CScopedTempFolder& operator=(const CScopedTempFolder&) = delete;

private:
    static constexpr const wchar_t* kNames[2] = {L"TMP", L"TEMP"};
    bool m_had[2] = {};
    std::wstring m_saved[2];
};
