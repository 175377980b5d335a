#pragma once
// Text in the ANSI code page, as the A functions and main's argv take it: the
// cross-bitness tests pass paths and names between processes so (on the
// command line, in report files, in registry values), the frame hand-off
// tests name channels and files with it, and the tests of names beyond it
// ask whether it carries one.

#include <string>

std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);

// A folder name that the ANSI code page of Western systems (1252) lacks, as
// a Chinese user name is there.
constexpr wchar_t kBeyondAnsiName[] = L"\u6a21\u5757";
// Whether the ANSI code page carries text whole.
bool AnsiCarries(const std::wstring& text);
