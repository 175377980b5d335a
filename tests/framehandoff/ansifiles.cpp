#include "ansifiles.h"

#include "scopedhandle.h"

bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

LONGLONG FileSizeOf(const char* path) {
    CFileHandle file;
    file.Reset(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                           nullptr));
    if (!file.IsOpen()) return -1;
    LARGE_INTEGER size;
    return GetFileSizeEx(file.Get(), &size) ? size.QuadPart : -1;
}

bool WriteWholeFile(const char* path, const std::vector<BYTE>& bytes) {
    CFileHandle file;
    file.Reset(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file.IsOpen()) return false;
    DWORD written = 0;
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}
