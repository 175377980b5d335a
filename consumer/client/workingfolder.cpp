#include "workingfolder.h"

#include <cwchar>

#include "errortext.h"

namespace {

volatile LONG g_folderCounter = 0;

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
    if (!TempFolder(base)) {
        error = "cannot find the temp folder: " + DescribeWin32Error(GetLastError());
        return E_FAIL;
    }

    // A name taken by a folder left behind by an earlier process with the same
    // id is skipped.
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t leaf[64];
        swprintf(leaf, ARRAYSIZE(leaf), L"%ls-%lu-%ld", prefix, GetCurrentProcessId(),
                 static_cast<long>(InterlockedIncrement(&g_folderCounter)));
        const std::wstring path = base + leaf;
        if (CreateDirectoryW(path.c_str(), nullptr)) {
            m_path = path;
            return S_OK;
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
    if (!RemoveFolder(m_path)) return false;
    m_path.clear();
    return true;
}

bool CWorkingFolder::TempFolder(std::wstring& path) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(ARRAYSIZE(temp), temp);
    if (length == 0 || length >= ARRAYSIZE(temp)) return false;
    path.assign(temp, length);
    if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return true;
}

bool CWorkingFolder::RemoveFolder(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    const std::wstring pattern = path + L"\\*";
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::wstring file = path + L"\\" + found.cFileName;
            // The sink makes its backing file hidden; read-only would block deletion.
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(file.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return RemoveDirectoryW(path.c_str()) != FALSE;
}

void CWorkingFolder::RemoveAbandoned(const wchar_t* prefix) {
    std::wstring base;
    if (!TempFolder(base)) return;
    const std::wstring lead = std::wstring(prefix) + L"-";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((base + lead + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // <prefix>-<process id>-...
        const wchar_t* id = found.cFileName + lead.size();
        wchar_t* end = nullptr;
        const unsigned long processId = wcstoul(id, &end, 10);
        if (end == id || *end != L'-' || processId == GetCurrentProcessId()) continue;
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
        const DWORD code = process ? ERROR_SUCCESS : GetLastError();
        // A process that cannot be opened for another reason may still run.
        const bool ended = process ? WaitForSingleObject(process, 0) == WAIT_OBJECT_0
                                   : code == ERROR_INVALID_PARAMETER;
        if (process) CloseHandle(process);
        if (ended) RemoveFolder(base + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}
