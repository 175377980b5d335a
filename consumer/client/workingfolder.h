// A private folder for the files the frame channel needs, removed with its
// contents when the channel is done.
//
// The sink takes the path of its backing file in the ANSI code page, with
// the narrow Win32 calls, so the folder is made where that path, kFileName
// in it, is carried whole within MAX_PATH bytes: in the user's temp folder as
// TMP or TEMP name it; else in its short (8.3) form, for a user whose temp
// folder's path holds characters the code page lacks (a Chinese user name on
// a Western system) on a volume that has short names; else in the Windows
// temp folder, where every user may make folders and no user but an
// administrator can list them. A folder made there gets a DACL of its own,
// the user's alone, so that no other account reads the frames or puts
// anything in it.
//
// The folder holds two names, and only those are ever deleted in a folder
// of its kind: the sink's backing file (kFileName) and the owner file, which
// its owner keeps open without sharing while the folder lives. A folder
// whose owner file can be opened for deletion has no owner any more; a
// process id says too little, as ids are reused.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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

    // Makes a new folder in the first of the folders above that carries its
    // path, named after prefix, the process id, a counter and a random part,
    // so that concurrent users never share one and no other process can know
    // its name beforehand, and its owner file in it. The previous folder is
    // removed first; when it cannot be, Create fails and Path() still names
    // it. When no folder carries the path, kLostCharactersResult or
    // HResultFromWin32Code(ERROR_FILENAME_EXCED_RANGE), as the temp folder's
    // path gives.
    HRESULT Create(const wchar_t* prefix, std::string& error);

    // The folder's full path without a trailing separator; empty while none.
    const std::wstring& Path() const { return m_path; }

    // Deletes the backing file and the owner file, then the folder, each
    // only while it is a plain entry of the folder (never through a link). A
    // file that another process still holds open, or a file of another name,
    // keeps the folder; false then, with the reason as the last error, and
    // Path() still names it.
    bool Remove();

    // Removes the folders of prefix in the user's temp folder and in the
    // Windows temp folder (where the system lets this user list it) that no
    // owner holds any more (of a process killed, or ended by a second
    // Ctrl+C), as Remove does: only the names it deletes, and a folder only
    // once empty.
    // A folder of an older version of this library, which has no owner
    // file, goes only when the process whose id it is named after has ended.
    static void RemoveAbandoned(const wchar_t* prefix);

private:
    // A folder that working folders are made in.
    struct CBaseFolder {
        std::wstring path;       // with a separator
        std::wstring finalPath;  // as the system resolves it, without one
        bool shared = false;     // every user may make entries in it
    };
    // The user's temp folder, its short form when that differs, then the
    // Windows temp folder when it can be opened; false when the user's temp
    // folder cannot be.
    static bool FindBaseFolders(std::vector<CBaseFolder>& bases);
    // Opens the existing folder path for its resolved path; links to it are
    // followed, since it is the user's or the system's choice.
    static bool OpenBaseFolder(const std::wstring& path, bool shared, CBaseFolder& base);
    // The ANSI form of the path of kFileName in the folder leaf of base, as
    // ConvertExactForm gives it, and the first base where it is S_OK.
    static HRESULT FileInBaseForm(const CBaseFolder& base, const wchar_t* leaf);
    static const CBaseFolder* FindCarryingBase(const std::vector<CBaseFolder>& bases, const wchar_t* leaf);
    // Create's failure when no base carries the path: the temp folder's reason.
    static HRESULT RefuseUncarriedPath(const std::vector<CBaseFolder>& bases, const wchar_t* leaf,
                                       std::string& error);
    // RemoveAbandoned in one base folder.
    static void RemoveAbandonedIn(const CBaseFolder& base, const wchar_t* prefix);
    // Deletes the backing file, then owner (when open), then the folder.
    static bool RemoveFolder(CWorkingFolderEntry& folder, const std::wstring& path, const std::wstring& finalPath,
                             CWorkingFolderEntry& owner);
    // RemoveAbandoned's judgement of one folder, named after processId.
    static void RemoveIfAbandoned(const std::wstring& path, const std::wstring& finalPath, DWORD processId);

    std::wstring m_path;
    std::wstring m_finalPath;  // m_path as the system resolves it
    CWorkingFolderEntry m_owner;
};
