#pragma once
// The cross-bitness tests pass paths and names between processes as narrow
// text in the ANSI code page: on the command line (main's argv), in report
// files and in registry values read with the A functions.

#include <string>

std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);
