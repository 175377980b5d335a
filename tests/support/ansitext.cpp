#include "ansitext.h"

#include <windows.h>

#include "ansistring.h"

std::string Narrow(const std::wstring& text) {
    const int length = static_cast<int>(text.size());
    std::string narrow(static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, text.c_str(), length, nullptr, 0,
                                                               nullptr, nullptr)),
                       '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), length, &narrow[0], static_cast<int>(narrow.size()), nullptr,
                        nullptr);
    return narrow;
}

std::wstring Widen(const std::string& text) {
    const int length = static_cast<int>(text.size());
    std::wstring wide(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, text.c_str(), length, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), length, &wide[0], static_cast<int>(wide.size()));
    return wide;
}

bool AnsiCarries(const std::wstring& text) { return ConvertExactForm(CP_ACP, text.c_str(), nullptr, 0) == S_OK; }
