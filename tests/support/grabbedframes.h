// The PNG files a run of tavrin-grab wrote, read back, and what the built-in
// test pattern's frames look like in them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct CDecodedFrame {
    int width = 0;
    int height = 0;
    std::vector<BYTE> rgb;  // 3 bytes a pixel
};

// Decodes a PNG file with stb_image into RGB.
bool LoadPng(const std::wstring& path, CDecodedFrame& frame);
// frame-0001.png, frame-0002.png, ... of folder until one is missing.
std::vector<CDecodedFrame> LoadGrabbedFrames(const std::wstring& folder);

// The frame number the pattern's counter strip shows.
unsigned long ReadFrameCounter(const CDecodedFrame& frame);
// What pattern frame number looks like once converted to RGB.
std::vector<BYTE> ExpectedPatternRgb(unsigned long number, LONG width, LONG height);
