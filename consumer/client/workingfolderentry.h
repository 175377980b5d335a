// One entry of a working folder, held open so that it can be checked and
// deleted through the same handle: nothing can be swapped in between.
//
// A name is never trusted to be what it says. The runtime opens a Unix
// symbolic link as its target even with FILE_FLAG_OPEN_REPARSE_POINT, and
// shows a link to a file with no reparse attribute at all, so the test that
// holds everywhere is the handle's own path: the entry must resolve to the
// very path the folder's owner expects (its folder's resolved path and its
// name), be of the kind expected, and, for a file, have no other name.
#pragma once

#include <windows.h>

#include <string>

#include "scopedhandle.h"

class CWorkingFolderEntry {
public:
    enum Kind { kFile, kFolder };

    // Opens the existing entry at path for deletion (a file without sharing,
    // so that it cannot be opened, renamed or deleted by another while it is
    // held; a folder with all sharing, as each entry in it is opened and
    // checked on its own) and checks it against finalPath, the path the
    // system must give for it. False with the last error when it cannot be opened, and with
    // ERROR_CANT_ACCESS_FILE when it is not a plain entry of that kind there.
    bool Open(const std::wstring& path, const std::wstring& finalPath, Kind kind);

    // Makes a new file at path, hidden, held without sharing, checked as Open
    // checks; false with the last error when any of that fails.
    bool MakeFile(const std::wstring& path, const std::wstring& finalPath);

    bool IsOpen() const { return m_handle.IsOpen(); }

    // Deletes the entry through its handle and closes it; a folder goes only
    // when empty. False with the last error, the entry closed either way.
    bool Delete();

    // The path the system resolves an open handle to, links followed, in
    // the "\\?\C:\..." form; false when it has none.
    static bool FinalPathOf(HANDLE handle, std::wstring& path);

    // Whether two resolved paths name the same entry: names are compared as
    // the file system does, without case.
    static bool SamePath(const std::wstring& a, const std::wstring& b);

private:
    bool Check(const std::wstring& finalPath, Kind kind);

    CFileHandle m_handle;
};
