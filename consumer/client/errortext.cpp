/*
 * Turns error codes into UTF-8 text and converts strings between UTF-16 and UTF-8. An HRESULT is
 * looked up in a fixed DirectShow table first and then in the system's messages, while a Win32
 * code goes straight to the system. Either way the number is formatted by FormatText and stays in
 * the result, alone when no message is found. The functions keep no changing state between calls,
 * and failures inside them shorten the text instead of being reported.
 */
#include "errortext.h"

#include <vfwmsgs.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// The system's message for code without its trailing line break, or "".
std::string SystemMessage(DWORD code) {
    wchar_t buffer[512];
    // Ignoring inserts matters because no arguments are passed for placeholders such as %1. A
    // message too long for the buffer also gives length 0 and so an empty text.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, buffer, ARRAYSIZE(buffer), nullptr);
    if (length == 0) return std::string();
    std::wstring text(buffer, length);
    // Full stops and spaces go as well as line breaks, so the text fits inside the callers'
    // brackets: "specified.\r\n" becomes "specified".
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    return NarrowText(text.c_str());
}

// DirectShow's codes, for which the system may have no text.
const char* DirectShowMessage(HRESULT hr) {
    static const struct {
        HRESULT code;
        const char* text;
    } kMessages[] = {
        {VFW_E_INVALIDMEDIATYPE, "VFW_E_INVALIDMEDIATYPE: the media type is not valid"},
        {VFW_E_ALREADY_CONNECTED, "VFW_E_ALREADY_CONNECTED: the pin is already connected"},
        {VFW_E_NO_ACCEPTABLE_TYPES, "VFW_E_NO_ACCEPTABLE_TYPES: the pins agree on no media type"},
        {VFW_E_NOT_CONNECTED, "VFW_E_NOT_CONNECTED: the pin is not connected"},
        {VFW_E_NO_ALLOCATOR, "VFW_E_NO_ALLOCATOR: no sample allocator"},
        {VFW_E_RUNTIME_ERROR, "VFW_E_RUNTIME_ERROR: a run-time error occurred"},
        {VFW_E_NOT_COMMITTED, "VFW_E_NOT_COMMITTED: the allocator is not committed"},
        {VFW_E_NOT_FOUND, "VFW_E_NOT_FOUND: the object was not found"},
        {VFW_E_CANNOT_CONNECT, "VFW_E_CANNOT_CONNECT: no intermediate filters make the connection"},
        {VFW_E_CANNOT_RENDER, "VFW_E_CANNOT_RENDER: no filters render the stream"},
        {VFW_E_WRONG_STATE, "VFW_E_WRONG_STATE: not allowed in the filter's state"},
        {VFW_E_TYPE_NOT_ACCEPTED, "VFW_E_TYPE_NOT_ACCEPTED: the media type was refused"},
        {VFW_E_TIMEOUT, "VFW_E_TIMEOUT: the operation timed out"},
        {VFW_E_INVALID_FILE_FORMAT, "VFW_E_INVALID_FILE_FORMAT: the file format is invalid"},
        {VFW_E_UNKNOWN_FILE_TYPE, "VFW_E_UNKNOWN_FILE_TYPE: the media type of the file is not recognised"},
        {VFW_E_UNSUPPORTED_STREAM, "VFW_E_UNSUPPORTED_STREAM: the file's stream is not supported"},
        {VFW_E_NOT_STOPPED, "VFW_E_NOT_STOPPED: the filter graph is not stopped"},
    };
    for (const auto& message : kMessages) {
        if (message.code == hr) return message.text;
    }
    // Null sends DescribeHResult on to the system's messages.
    return nullptr;
}

}  // namespace

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // second pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    // A negative length is a formatting error and gives an empty string, as an empty result does.
    if (length > 0) {
        // The length leaves out the terminator, which vsnprintf still writes: "error 2" measures 7
        // and needs 8 bytes.
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(args);
    return text;
}

std::string DescribeHResult(HRESULT hr) {
    const char* known = DirectShowMessage(hr);
    const std::string message = known ? std::string(known) : SystemMessage(static_cast<DWORD>(hr));
    // The cast matches %lX, and a failure code, negative as an HRESULT, prints as its eight hex
    // digits.
    const std::string code = FormatText("0x%08lX", static_cast<unsigned long>(hr));
    return message.empty() ? code : code + " (" + message + ")";
}

std::string DescribeWin32Error(DWORD code) {
    const std::string message = SystemMessage(code);
    const std::string number = FormatText("error %lu", static_cast<unsigned long>(code));
    return message.empty() ? number : number + " (" + message + ")";
}

std::string NarrowText(const wchar_t* text) {
    if (!text || !*text) return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // Given -1, the call counts the terminator too, so 1 means no characters and 0 means failure.
    if (length <= 1) return std::string();
    // The string is made one longer for the terminator the call writes, then cut back: a lone
    // U+00E9 gives length 3 and ends as 2 bytes.
    std::string result(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], length, nullptr, nullptr);
    result.resize(static_cast<size_t>(length) - 1);
    return result;
}

std::wstring WidenText(const char* text) {
    if (!text || !*text) return std::wstring();
    // The count is in UTF-16 units, terminator included, not in characters: one character of four
    // UTF-8 bytes becomes a surrogate pair and gives 3.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 1) return std::wstring();
    std::wstring result(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &result[0], length);
    result.resize(static_cast<size_t>(length) - 1);
    return result;
}
