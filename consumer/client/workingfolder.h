// A private folder for the files the frame channel needs, removed with its
// contents when the channel is done.
//
// The folder holds two names, and only those are ever deleted in a folder
// of its kind: the sink's backing file (kFileName) and the owner file, which
// its owner keeps open without sharing while the folder lives. A folder
// whose owner file can be opened for deletion has no owner any more; a
// process id says too little, as ids are reused.
#pragma once

#include <windows.h>

#include <string>

#include "workingfolderentry.h"

class CWorkingFolder {
public:
    // The file the folder is for: the sink's backing file, named by the
    // channel name; the sink cuts the last four characters (".tmp") off that
    // name to form the base name.
    static constexpr wchar_t kFileName[] = L"frame.tmp";
    // The owner file.
    static constexpr wchar_t kOwnerFileName[] = L"owner.lock";

    CWorkingFolder() = default;
    ~CWorkingFolder() { Remove(); }
    CWorkingFolder(const CWorkingFolder&) = delete;
    CWorkingFolder& operator=(const CWorkingFolder&) = delete;

    // Makes a new folder in the user's temp folder, named after prefix, the
    // process id, a counter and a random part, so that concurrent users never
    // share one and no other process can know its name beforehand, and its
    // owner file in it. The previous folder is removed first; when it cannot
    // be, Create fails and Path() still names it.
    HRESULT Create(const wchar_t* prefix, std::string& error);

    // The folder's full path without a trailing separator; empty while none.
    const std::wstring& Path() const { return m_path; }

    // Deletes the backing file and the owner file, then the folder, each
    // only while it is a plain entry of the folder (never through a link). A
    // file that another process still holds open, or a file of another name,
    // keeps the folder; false then, with the reason as the last error, and
    // Path() still names it.
    bool Remove();

    // Removes the folders of prefix in the user's temp folder that no owner
    // holds any more (of a process killed, or ended by a second Ctrl+C), as
    // Remove does: only the names it deletes, and a folder only once empty.
    // A folder of an older version of this library, which has no owner
    // file, goes only when the process whose id it is named after has ended.
    static void RemoveAbandoned(const wchar_t* prefix);

private:
    // The user's temp folder, with a separator, and as the system resolves
    // it, without one.
    static bool TempFolder(std::wstring& path, std::wstring& finalPath);
    // Deletes the backing file, then owner (when open), then the folder.
    static bool RemoveFolder(CWorkingFolderEntry& folder, const std::wstring& path, const std::wstring& finalPath,
                             CWorkingFolderEntry& owner);
    // RemoveAbandoned's judgement of one folder, named after processId.
    static void RemoveIfAbandoned(const std::wstring& path, const std::wstring& finalPath, DWORD processId);

    std::wstring m_path;
    std::wstring m_finalPath;  // m_path as the system resolves it
    CWorkingFolderEntry m_owner;
};
