// What --overwrite may remove of an earlier run's output: only a folder's own
// entry of the name, held and deleted through one handle, never a link or a
// file with other names, whose target another may own.
#pragma once

#include <windows.h>

#include <string>

#include "workingfolderentry.h"

class CEarlierOutput {
public:
    // Takes folder as the one the names lie in; false with the last error.
    bool OpenFolder(const std::wstring& folder);

    // Holds folder\name for deletion, checked as a working folder checks its
    // entries; false with the last error, ERROR_CANT_ACCESS_FILE for a link
    // or a file with other names.
    bool Hold(const std::wstring& name, CWorkingFolderEntry& entry) const;

    // Why path could not be removed, for code as Hold or Delete left it.
    static std::string DescribeRefusal(const std::wstring& path, DWORD code);

private:
    std::wstring m_folder;
    std::wstring m_finalFolder;
};
