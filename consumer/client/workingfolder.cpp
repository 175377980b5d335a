// rand_s, the CRT's draw from the system's random number generator, is
// declared only on request, before the first header that includes stdlib.h.
#define _CRT_RAND_S
#include "workingfolder.h"

#include <stdlib.h>

#include <cwchar>

#include "ansistring.h"
#include "errortext.h"
#include "privatefoldersecurity.h"
#include "scopedhandle.h"
#include "win32result.h"

namespace {

volatile LONG g_folderCounter = 0;

// 64 bits from the system's random number generator, as 16 hex digits: the
// channel's names, made of the folder's, cannot be guessed by another
// process of the session before it sees them.
bool MakeRandomPart(wchar_t (&text)[17]) {
    unsigned int high = 0;
    unsigned int low = 0;
    if (rand_s(&high) != 0 || rand_s(&low) != 0) return false;
    swprintf(text, ARRAYSIZE(text), L"%08x%08x", high, low);
    return true;
}

// The process id in a folder name of this library, given the part after
// "<prefix>-": "<process id>-<counter>-<16 hex digits>", or without the
// random part as older versions named it; false for any other name.
bool ReadFolderName(const wchar_t* rest, DWORD& processId) {
    if (!iswdigit(rest[0])) return false;
    wchar_t* end = nullptr;
    const unsigned long id = wcstoul(rest, &end, 10);
    if (end[0] != L'-' || !iswdigit(end[1])) return false;
    wcstoul(end + 1, &end, 10);
    if (end[0] == L'-') {
        const wchar_t* random = end + 1;
        if (wcsspn(random, L"0123456789abcdef") != 16 || random[16] != L'\0') return false;
    } else if (end[0] != L'\0') {
        return false;
    }
    processId = id;
    return true;
}

// Whether the process of that id has ended; one that cannot be opened for
// another reason than its absence may still run.
bool HasEnded(DWORD processId) {
    if (processId == GetCurrentProcessId()) return false;
    CKernelHandle process;
    process.Reset(OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!process.IsOpen()) return GetLastError() == ERROR_INVALID_PARAMETER;
    return WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

}  // namespace

HRESULT CWorkingFolder::Create(const wchar_t* prefix, std::string& error) {
    // A folder that cannot go yet is kept, not forgotten, so that a later
    // Remove (or the destructor) still takes it away.
    if (!Remove()) {
        const DWORD code = GetLastError();
        error = "cannot remove the previous working folder " + NarrowText(m_path.c_str()) + ": " +
                DescribeWin32Error(code) + "; release the sink that still holds its file first";
        return code != ERROR_SUCCESS ? HResultFromWin32Code(code) : E_FAIL;
    }
    std::vector<CBaseFolder> bases;
    if (!FindBaseFolders(bases)) {
        error = "cannot find the temp folder: " + DescribeWin32Error(GetLastError());
        return E_FAIL;
    }
    CPrivateFolderSecurity privateSecurity;

    // A name taken by a folder left behind by an earlier process with the same
    // id is skipped.
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t random[17];
        if (!MakeRandomPart(random)) {
            error = "cannot draw a random folder name: the system's random number generator failed";
            return E_FAIL;
        }
        wchar_t leaf[96];
        swprintf(leaf, ARRAYSIZE(leaf), L"%ls-%lu-%ld-%ls", prefix, GetCurrentProcessId(),
                 static_cast<long>(InterlockedIncrement(&g_folderCounter)), random);
        const CBaseFolder* base = FindCarryingBase(bases, leaf);
        if (!base) return RefuseUncarriedPath(bases, leaf, error);
        // A folder that every user may write to would pass its rights on.
        SECURITY_ATTRIBUTES* security = nullptr;
        if (base->shared && !(security = privateSecurity.Make())) {
            const DWORD code = GetLastError();
            error = "cannot make the rights of a private folder: " + DescribeWin32Error(code);
            return code != ERROR_SUCCESS ? HResultFromWin32Code(code) : E_FAIL;
        }
        const std::wstring path = base->path + leaf;
        if (CreateDirectoryW(path.c_str(), security)) {
            m_path = path;
            m_finalPath = base->finalPath + L"\\" + leaf;
            const std::wstring owner = std::wstring(L"\\") + kOwnerFileName;
            if (m_owner.MakeFile(m_path + owner, m_finalPath + owner)) return S_OK;
            const DWORD code = GetLastError();
            Remove();
            error = "cannot make the owner file in the working folder " + NarrowText(path.c_str()) + ": " +
                    DescribeWin32Error(code);
            return HResultFromWin32Code(code);
        }
        const DWORD code = GetLastError();
        if (code != ERROR_ALREADY_EXISTS) {
            error = "cannot create the working folder " + NarrowText(path.c_str()) + ": " +
                    DescribeWin32Error(code);
            return HResultFromWin32Code(code);
        }
    }
    error = "cannot create a working folder in " + NarrowText(bases.front().path.c_str()) +
            ": every candidate name is taken";
    return HResultFromWin32Code(ERROR_ALREADY_EXISTS);
}

bool CWorkingFolder::Remove() {
    if (m_path.empty()) return true;
    CWorkingFolderEntry folder;
    if (!folder.Open(m_path, m_finalPath, CWorkingFolderEntry::kFolder) ||
        !RemoveFolder(folder, m_path, m_finalPath, m_owner)) {
        return false;
    }
    m_path.clear();
    m_finalPath.clear();
    return true;
}

bool CWorkingFolder::OpenBaseFolder(const std::wstring& path, bool shared, CBaseFolder& base) {
    base.path = path;
    if (base.path.empty()) return false;
    if (base.path.back() != L'\\' && base.path.back() != L'/') base.path += L'\\';
    base.shared = shared;
    CFileHandle folder;
    folder.Reset(CreateFileW(base.path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.IsOpen() || !CWorkingFolderEntry::FinalPathOf(folder.Get(), base.finalPath)) return false;
    if (base.finalPath.back() == L'\\') base.finalPath.pop_back();
    return true;
}

bool CWorkingFolder::FindBaseFolders(std::vector<CBaseFolder>& bases) {
    bases.clear();
    // A temp path too long for MAX_PATH may still have a short form that fits.
    std::vector<wchar_t> temp(MAX_PATH + 1);
    DWORD length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
    if (length >= temp.size()) {
        temp.resize(length + 1);
        length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
    }
    CBaseFolder userTemp;
    if (length == 0 || length >= temp.size() ||
        !OpenBaseFolder(std::wstring(temp.data(), length), false, userTemp)) {
        return false;
    }
    bases.push_back(userTemp);

    const DWORD shortSize = GetShortPathNameW(userTemp.path.c_str(), nullptr, 0);
    std::vector<wchar_t> shortPath(shortSize + 1);
    const DWORD shortLength =
        shortSize ? GetShortPathNameW(userTemp.path.c_str(), shortPath.data(), shortSize + 1) : 0;
    // A volume without short names gives the long path back.
    CBaseFolder shortTemp;
    if (shortLength > 0 && shortLength <= shortSize &&
        std::wstring(shortPath.data(), shortLength) != userTemp.path &&
        OpenBaseFolder(std::wstring(shortPath.data(), shortLength), false, shortTemp)) {
        bases.push_back(shortTemp);
    }

    wchar_t windows[MAX_PATH];
    const UINT windowsLength = GetSystemWindowsDirectoryW(windows, ARRAYSIZE(windows));
    if (windowsLength == 0 || windowsLength >= ARRAYSIZE(windows)) return true;
    std::wstring systemTempPath(windows, windowsLength);
    if (systemTempPath.back() != L'\\') systemTempPath += L'\\';
    CBaseFolder systemTemp;
    if (!OpenBaseFolder(systemTempPath + L"Temp", true, systemTemp)) return true;
    // A temp folder that is the Windows one is shared too.
    for (CBaseFolder& other : bases) {
        if (CWorkingFolderEntry::SamePath(other.finalPath, systemTemp.finalPath)) other.shared = true;
    }
    bases.push_back(systemTemp);
    return true;
}

HRESULT CWorkingFolder::FileInBaseForm(const CBaseFolder& base, const wchar_t* leaf) {
    // As the sink converts the channel name (framechannel.h).
    char form[MAX_PATH];
    const std::wstring file = base.path + leaf + L"\\" + kFileName;
    return ConvertExactForm(CP_ACP, file.c_str(), form, sizeof form);
}

HRESULT CWorkingFolder::RefuseUncarriedPath(const std::vector<CBaseFolder>& bases, const wchar_t* leaf,
                                            std::string& error) {
    error = FormatText("no folder for the channel has a path that the ANSI code page (%u) carries whole within "
                       "260 bytes, as the sink's narrow file calls take it; tried ",
                       GetACP());
    for (size_t i = 0; i < bases.size(); ++i) error += (i ? ", " : "") + NarrowText(bases[i].path.c_str());
    error += "; point TMP and TEMP to a folder whose path has only characters of that code page";
    const HRESULT refusal = FileInBaseForm(bases.front(), leaf);
    return refusal == kLostCharactersResult ? refusal : HResultFromWin32Code(ERROR_FILENAME_EXCED_RANGE);
}

const CWorkingFolder::CBaseFolder* CWorkingFolder::FindCarryingBase(const std::vector<CBaseFolder>& bases,
                                                                    const wchar_t* leaf) {
    for (const CBaseFolder& base : bases) {
        if (FileInBaseForm(base, leaf) == S_OK) return &base;
    }
    return nullptr;
}

bool CWorkingFolder::RemoveFolder(CWorkingFolderEntry& folder, const std::wstring& path,
                                  const std::wstring& finalPath, CWorkingFolderEntry& owner) {
    const std::wstring name = std::wstring(L"\\") + kFileName;
    CWorkingFolderEntry file;
    if (file.Open(path + name, finalPath + name, CWorkingFolderEntry::kFile)) {
        if (!file.Delete()) return false;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return false;
    }
    if (owner.IsOpen() && !owner.Delete()) return false;
    return folder.Delete();
}

void CWorkingFolder::RemoveIfAbandoned(const std::wstring& path, const std::wstring& finalPath, DWORD processId) {
    // An owner holds its file without sharing, so it opens only when the
    // owner is gone; then it is held while the folder is cleared, which
    // keeps a second cleaner out. The folder itself is opened only then: a
    // handle on a live owner's folder would keep it on disk, pending
    // deletion, after its owner removed it.
    const std::wstring name = std::wstring(L"\\") + kOwnerFileName;
    CWorkingFolderEntry owner;
    if (!owner.Open(path + name, finalPath + name, CWorkingFolderEntry::kFile)) {
        // No owner file: an older version's folder, or one whose owner has
        // not made it yet and is then alive.
        if (GetLastError() != ERROR_FILE_NOT_FOUND || !HasEnded(processId)) return;
    }
    CWorkingFolderEntry folder;
    if (folder.Open(path, finalPath, CWorkingFolderEntry::kFolder)) RemoveFolder(folder, path, finalPath, owner);
}

void CWorkingFolder::RemoveAbandoned(const wchar_t* prefix) {
    std::vector<CBaseFolder> bases;
    if (!FindBaseFolders(bases)) return;
    for (size_t i = 0; i < bases.size(); ++i) {
        // The short form is the same folder as the long one.
        bool seen = false;
        for (size_t j = 0; j < i; ++j) {
            seen = seen || CWorkingFolderEntry::SamePath(bases[i].finalPath, bases[j].finalPath);
        }
        if (!seen) RemoveAbandonedIn(bases[i], prefix);
    }
}

void CWorkingFolder::RemoveAbandonedIn(const CBaseFolder& base, const wchar_t* prefix) {
    const std::wstring lead = std::wstring(prefix) + L"-";
    const int leadLength = static_cast<int>(lead.size());
    WIN32_FIND_DATAW found;
    CFindHandle search;
    search.Reset(FindFirstFileW((base.path + lead + L"*").c_str(), &found));
    if (!search.IsOpen()) return;
    do {
        // The listing's attributes only sift: a link to a folder shows as a
        // reparse point here, but a link to a file shows as a plain file.
        // Each entry is judged by its handle.
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
            FILE_ATTRIBUTE_DIRECTORY) {
            continue;
        }
        // A pattern matches short names too, so the long one is read.
        DWORD processId = 0;
        if (wcslen(found.cFileName) <= lead.size() ||
            CompareStringOrdinal(found.cFileName, leadLength, lead.c_str(), leadLength, TRUE) != CSTR_EQUAL ||
            !ReadFolderName(found.cFileName + lead.size(), processId)) {
            continue;
        }
        RemoveIfAbandoned(base.path + found.cFileName, base.finalPath + L"\\" + found.cFileName, processId);
    } while (FindNextFileW(search.Get(), &found));
}
