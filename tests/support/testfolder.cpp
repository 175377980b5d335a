#include "testfolder.h"

#include <cwchar>

#include "scopedhandle.h"

namespace {

volatile LONG g_folderCounter = 0;

}  // namespace

CTestFolder::CTestFolder(const wchar_t* tag, Mode mode) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(ARRAYSIZE(temp), temp);
    if (length == 0 || length > MAX_PATH) return;
    wchar_t leaf[96];
    // The process id keeps test programs running side by side apart, the counter the folders
    // within one process.
    swprintf(leaf, ARRAYSIZE(leaf), L"%ls-%lu-%ld", tag, GetCurrentProcessId(),
             static_cast<long>(InterlockedIncrement(&g_folderCounter)));
    m_path = std::wstring(temp, length);
    if (m_path.back() != L'\\') m_path += L'\\';
    m_path += leaf;
    // Left behind by an earlier process of the same id.
    RemoveTree(m_path);
    if (!CreateDirectoryW(m_path.c_str(), nullptr)) return;
    if (mode == kEnter) {
        wchar_t current[MAX_PATH];
        const DWORD used = GetCurrentDirectoryW(MAX_PATH, current);
        if (used == 0 || used >= MAX_PATH || !SetCurrentDirectoryW(m_path.c_str())) return;
        m_previous.assign(current, used);
    }
    m_valid = true;
}

CTestFolder::~CTestFolder() {
    // The folder has to be left first: Windows does not remove a directory that is a process's
    // current one.
    if (!m_previous.empty()) SetCurrentDirectoryW(m_previous.c_str());
    if (!m_path.empty()) RemoveTree(m_path);
}

void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    CFindHandle search;
    search.Reset(FindFirstFileW((path + L"\\*").c_str(), &found));
    if (search.IsOpen()) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search.Get(), &found));
        // The search holds the folder open.
        search.Close();
    }
    RemoveDirectoryW(path.c_str());
}

bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool ReadWholeFile(const std::wstring& path, std::vector<BYTE>* bytes) {
    CFileHandle file;
    file.Reset(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return false;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart >= (1 << 30)) return false;
    bytes->assign(static_cast<size_t>(size.QuadPart), 0);
    DWORD read = 0;
    return bytes->empty() ||
           (ReadFile(file.Get(), bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) && read == bytes->size());
}
