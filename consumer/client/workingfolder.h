// A private folder for the files the frame channel needs, removed with its
// contents when the channel is done.
#pragma once

#include <windows.h>

#include <string>

class CWorkingFolder {
public:
    CWorkingFolder() = default;
    ~CWorkingFolder() { Remove(); }
    CWorkingFolder(const CWorkingFolder&) = delete;
    CWorkingFolder& operator=(const CWorkingFolder&) = delete;

    // Makes a new folder in the user's temp folder, named after prefix, the
    // process id and a counter, so that concurrent users never share one.
    // The previous folder is removed first; when it cannot be, Create fails
    // and Path() still names it.
    HRESULT Create(const wchar_t* prefix, std::string& error);

    // The folder's full path without a trailing separator; empty while none.
    const std::wstring& Path() const { return m_path; }

    // Deletes the files in the folder, then the folder. A file that another
    // process still holds open keeps the folder alive; false then, with the
    // reason as the last error, and Path() still names it.
    bool Remove();

    // Removes the folders of prefix in the user's temp folder whose process
    // has ended without removing them (a process killed, or ended by a
    // second Ctrl+C). A folder whose process id names a running process
    // stays, whatever follows the id in its name.
    static void RemoveAbandoned(const wchar_t* prefix);

private:
    // The folders' common part: the user's temp folder, with a separator.
    static bool TempFolder(std::wstring& path);
    // Remove's work on the folder at path.
    static bool RemoveFolder(const std::wstring& path);

    std::wstring m_path;
};
