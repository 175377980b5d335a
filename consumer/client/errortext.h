// Readable texts for the failures the consumer side reports.
#pragma once

#include <windows.h>

#include <string>

// printf-style formatting into a std::string.
std::string FormatText(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// "0x80070002 (The system cannot find the file specified.)", or the bare code
// when the system has no text for it.
std::string DescribeHResult(HRESULT hr);

// The same for a Win32 error code, e.g. "error 2 (The system cannot find ...)".
std::string DescribeWin32Error(DWORD code);

// UTF-16 to UTF-8, for messages; invalid sequences become U+FFFD.
std::string NarrowText(const wchar_t* text);

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::wstring WidenText(const char* text);
