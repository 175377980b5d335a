#include "consoletext.h"

#include <windows.h>

#include <algorithm>

#include "errortext.h"

namespace {

HANDLE StreamHandle(FILE* stream) {
    if (stream == stdout) return GetStdHandle(STD_OUTPUT_HANDLE);
    if (stream == stderr) return GetStdHandle(STD_ERROR_HANDLE);
    return nullptr;
}

// A piece of text that WriteConsoleW takes at once on every Windows version.
constexpr size_t kConsoleChunk = 8192;

}  // namespace

bool IsConsoleStream(FILE* stream) {
    const HANDLE handle = StreamHandle(stream);
    DWORD mode = 0;
    return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void WriteText(FILE* stream, const std::string& text) {
    if (!IsConsoleStream(stream)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    // Whatever the C runtime still holds for the stream comes first.
    std::fflush(stream);
    const std::wstring wide = WidenText(text.c_str());
    const HANDLE console = StreamHandle(stream);
    for (size_t at = 0; at < wide.size();) {
        size_t count = std::min(wide.size() - at, kConsoleChunk);
        // A surrogate pair stays in one piece.
        if (count > 1 && at + count < wide.size() && IS_HIGH_SURROGATE(wide[at + count - 1])) --count;
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + at, static_cast<DWORD>(count), &written, nullptr) ||
            written == 0) {
            return;
        }
        at += written;
    }
}
