#pragma once
// Files by their ANSI paths, as the frame channel opens its backing file.

#include <windows.h>

#include <vector>

bool FileExists(const char* path);
// Size of the file at path, or -1 when it cannot be opened.
LONGLONG FileSizeOf(const char* path);
bool WriteWholeFile(const char* path, const std::vector<BYTE>& bytes);
