// rand_s, the CRT's draw from the system's random number generator, is
// declared only on request, before the first header that includes stdlib.h.
#define _CRT_RAND_S
#include "workingfolder.h"

#include <stdlib.h>

#include <cwchar>

#include "errortext.h"
#include "scopedhandle.h"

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
        return code != ERROR_SUCCESS ? HRESULT_FROM_WIN32(code) : E_FAIL;
    }
    std::wstring base;
    std::wstring finalBase;
    if (!TempFolder(base, finalBase)) {
        error = "cannot find the temp folder: " + DescribeWin32Error(GetLastError());
        return E_FAIL;
    }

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
        const std::wstring path = base + leaf;
        if (CreateDirectoryW(path.c_str(), nullptr)) {
            m_path = path;
            m_finalPath = finalBase + L"\\" + leaf;
            const std::wstring owner = std::wstring(L"\\") + kOwnerFileName;
            if (m_owner.MakeFile(m_path + owner, m_finalPath + owner)) return S_OK;
            const DWORD code = GetLastError();
            Remove();
            error = "cannot make the owner file in the working folder " + NarrowText(path.c_str()) + ": " +
                    DescribeWin32Error(code);
            return HRESULT_FROM_WIN32(code);
        }
        const DWORD code = GetLastError();
        if (code != ERROR_ALREADY_EXISTS) {
            error = "cannot create the working folder " + NarrowText(path.c_str()) + ": " +
                    DescribeWin32Error(code);
            return HRESULT_FROM_WIN32(code);
        }
    }
    error = "cannot create a working folder in " + NarrowText(base.c_str()) +
            ": every candidate name is taken";
    return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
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

bool CWorkingFolder::TempFolder(std::wstring& path, std::wstring& finalPath) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(ARRAYSIZE(temp), temp);
    if (length == 0 || length >= ARRAYSIZE(temp)) return false;
    path.assign(temp, length);
    if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
    // The temp folder is the user's choice, so links to it are followed.
    CFileHandle folder;
    folder.Reset(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.IsOpen() || !CWorkingFolderEntry::FinalPathOf(folder.Get(), finalPath)) return false;
    if (finalPath.back() == L'\\') finalPath.pop_back();
    return true;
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
    std::wstring base;
    std::wstring finalBase;
    if (!TempFolder(base, finalBase)) return;
    const std::wstring lead = std::wstring(prefix) + L"-";
    const int leadLength = static_cast<int>(lead.size());
    WIN32_FIND_DATAW found;
    CFindHandle search;
    search.Reset(FindFirstFileW((base + lead + L"*").c_str(), &found));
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
        RemoveIfAbandoned(base + found.cFileName, finalBase + L"\\" + found.cFileName, processId);
    } while (FindNextFileW(search.Get(), &found));
}
