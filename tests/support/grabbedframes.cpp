#include "grabbedframes.h"

#include <cstdio>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#include "fromyuy2.h"
#include "testfolder.h"
#include "testpattern.h"

bool LoadPng(const std::wstring& path, CDecodedFrame& frame) {
    std::vector<BYTE> data;
    if (!ReadWholeFile(path, &data) || data.empty()) return false;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &frame.width,
                                            &frame.height, &channels, 3);
    if (!pixels) return false;
    frame.rgb.assign(pixels, pixels + static_cast<size_t>(frame.width) * frame.height * 3);
    stbi_image_free(pixels);
    return true;
}

std::vector<CDecodedFrame> LoadGrabbedFrames(const std::wstring& folder) {
    std::vector<CDecodedFrame> frames;
    for (unsigned long index = 1;; ++index) {
        wchar_t name[32];
        swprintf(name, ARRAYSIZE(name), L"\\frame-%04lu.png", index);
        CDecodedFrame frame;
        if (!LoadPng(folder + name, frame)) return frames;
        frames.push_back(std::move(frame));
    }
}

unsigned long ReadFrameCounter(const CDecodedFrame& frame) {
    const CCounterStrip strip = CounterStripOf(frame.width, frame.height);
    const int y = strip.top + strip.height / 2;
    unsigned long number = 0;
    for (int cell = 0; cell < kCounterBits; ++cell) {
        const int x = cell * strip.cellWidth + strip.cellWidth / 2;
        const BYTE red = frame.rgb[(static_cast<size_t>(y) * frame.width + x) * 3];
        number = (number << 1) | (red > 128 ? 1u : 0u);
    }
    return number;
}

std::vector<BYTE> ExpectedPatternRgb(unsigned long number, LONG width, LONG height) {
    std::vector<BYTE> yuy2(static_cast<size_t>(width) * height * 2);
    DrawTestPattern(number, width, height, width * 2, yuy2.data());
    std::vector<BYTE> rgb(static_cast<size_t>(width) * height * 3);
    const CYuy2Picture picture = {yuy2.data(), width, height, width * 2};
    ConvertYuy2Picture(CTargetFormat::Rgb24, picture, rgb.data(), width * 3, rgb.size());
    return rgb;
}
