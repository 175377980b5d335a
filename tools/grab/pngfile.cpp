#include "pngfile.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "errortext.h"
#include "scopedhandle.h"

namespace {

struct CWriteTarget {
    HANDLE file;
    DWORD error;  // the first failed write's error, 0 while all went well
};

// A write that takes only part of the bytes is followed by one for the rest,
// as the streams write: a full disk then fails that one with the system's own
// error, the same for every output.
void WriteToFile(void* context, void* data, int size) {
    auto* target = static_cast<CWriteTarget*>(context);
    const BYTE* next = static_cast<const BYTE*>(data);
    for (DWORD left = size > 0 ? static_cast<DWORD>(size) : 0; target->error == 0 && left > 0;) {
        DWORD written = 0;
        if (!WriteFile(target->file, next, left, &written, nullptr)) {
            target->error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
        } else if (written == 0) {
            target->error = ERROR_WRITE_FAULT;
        }
        next += written;
        left -= written;
    }
}

}  // namespace

std::wstring PartialPngPath(const std::wstring& path) { return path + L".part"; }

bool WritePngFile(const std::wstring& path, const BYTE* rgb, LONG width, LONG height,
                  std::string& error) {
    const std::wstring partial = PartialPngPath(path);
    CFileHandle file;
    file.Reset(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr));
    if (!file.IsOpen()) {
        error = "cannot create " + NarrowText(partial.c_str()) + ": " +
                DescribeWin32Error(GetLastError());
        return false;
    }
    CWriteTarget target = {file.Get(), 0};
    const int encoded = stbi_write_png_to_func(WriteToFile, &target, width, height, 3, rgb,
                                               width * 3);
    // Closed before it is moved into place.
    file.Close();
    if (encoded && target.error == 0 &&
        !MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        target.error = GetLastError();
    }
    if (encoded && target.error == 0) return true;
    error = "cannot write " + NarrowText(path.c_str()) + ": " +
            (target.error ? DescribeWin32Error(target.error) : std::string("PNG encoding failed"));
    DeleteFileW(partial.c_str());
    return false;
}
