// PNG output of converted frames.
#pragma once

#include <windows.h>

#include <string>

// Writes width x height RGB pixels (3 bytes each, rows of width * 3 bytes) to
// path as a PNG file, replacing an existing file. The file is written under
// PartialPngPath(path) and renamed once whole, so that a file at path is
// whole however the process ends. A failed write leaves no file behind;
// error says why.
bool WritePngFile(const std::wstring& path, const BYTE* rgb, LONG width, LONG height,
                  std::string& error);

// Where WritePngFile writes path's bytes until they are all there; a
// process ended in between leaves a file here.
std::wstring PartialPngPath(const std::wstring& path);
