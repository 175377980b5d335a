#pragma once
// Text in the ANSI code page, as the A functions and main's argv take it: the
// cross-bitness tests pass paths and names between processes so (on the
// command line, in report files, in registry values), and the frame hand-off
// tests name channels and files with it.

#include <string>

std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);
