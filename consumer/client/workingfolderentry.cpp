#include "workingfolderentry.h"

#include <vector>

namespace {

// Enough to read the handle's attributes and to delete through it.
const DWORD kAccess = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

}  // namespace

bool CWorkingFolderEntry::Open(const std::wstring& path, const std::wstring& finalPath, Kind kind) {
    // On Windows FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction
    // itself, which Check then refuses; this runtime opens the target, which
    // Check refuses by its path. A folder is opened with all sharing, so
    // that a process judging another's folder never keeps its owner from
    // removing it.
    const DWORD share = kind == kFolder ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | (kind == kFolder ? FILE_FLAG_BACKUP_SEMANTICS : 0);
    m_handle.Reset(CreateFileW(path.c_str(), kAccess, share, nullptr, OPEN_EXISTING, flags, nullptr));
    return m_handle.IsOpen() && Check(finalPath, kind);
}

bool CWorkingFolderEntry::MakeFile(const std::wstring& path, const std::wstring& finalPath) {
    m_handle.Reset(CreateFileW(path.c_str(), kAccess, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return m_handle.IsOpen() && Check(finalPath, kFile);
}

bool CWorkingFolderEntry::Check(const std::wstring& finalPath, Kind kind) {
    BY_HANDLE_FILE_INFORMATION information = {};
    std::wstring resolved;
    const bool folder = kind == kFolder;
    const bool plain =
        GetFileInformationByHandle(m_handle.Get(), &information) &&
        !(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder &&
        (folder || information.nNumberOfLinks == 1) && FinalPathOf(m_handle.Get(), resolved) &&
        SamePath(resolved, finalPath);
    if (plain) return true;
    m_handle.Close();
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return false;
}

bool CWorkingFolderEntry::Delete() {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    const bool deleted =
        SetFileInformationByHandle(m_handle.Get(), FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
    const DWORD code = GetLastError();
    m_handle.Close();
    SetLastError(deleted ? ERROR_SUCCESS : code);
    return deleted;
}

bool CWorkingFolderEntry::FinalPathOf(HANDLE handle, std::wstring& path) {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return false;
        if (length < buffer.size()) {
            path.assign(buffer.data(), length);
            return true;
        }
        // Too small: length is the size needed, terminator included.
        buffer.resize(length);
    }
}

bool CWorkingFolderEntry::SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}
