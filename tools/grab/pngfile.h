// PNG output of converted frames.
#pragma once

#include <windows.h>

#include <string>

// Writes width x height RGB pixels (3 bytes each, rows of width * 3 bytes) to
// path as a PNG file, replacing an existing file. A failed write leaves no
// file behind; error says why.
bool WritePngFile(const std::wstring& path, const BYTE* rgb, LONG width, LONG height,
                  std::string& error);
