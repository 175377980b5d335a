#pragma once
// Names for the files and kernel objects a test makes. Tests run in parallel
// in one wineserver, so every name carries the process id and a counter.

#include <string>

// "<tag>_<process id>_<counter>": unique to this process and call.
std::wstring UniqueName(const wchar_t* tag);
std::string UniqueName(const char* tag);
