#pragma once
// Frame sizes the bench measures, and names unique to this run.

#include <windows.h>

#include <string>

struct FrameSize {
    LONG width;
    LONG height;
};

// The smallest frame the pin accepts, 800 bytes: its copy takes next to no
// time, so WriteFrame's fixed cost shows there.
constexpr FrameSize kFixedCostProbe = {20, 20};
constexpr FrameSize kWriteFrameSizes[] = {
    {320, 240}, {640, 480}, {1280, 720}, {1920, 1080}, {3840, 2160}};
constexpr FrameSize kEndToEndSizes[] = {{1920, 1080}, {640, 480}};
constexpr FrameSize kConversionSizes[] = {{640, 480}, {1280, 720}, {1920, 1080}, {3840, 2160}};

// A channel name in the current directory (the run's temporary folder),
// unique to this process and tag: "tavbench<pid><tag>.tmp". Kernel-object
// names are made from it, so it carries no path separator.
std::wstring MakeChannelName(const wchar_t* tag);
// The base name the channel's kernel objects carry, by the sink's own rule
// (channelnames.h); empty for a name without one.
std::string ChannelBaseName(const std::wstring& channelName);

// The names of the channel's kernel objects for a base name, made by the
// sink's own rule (channelnames.h).
struct ChannelObjectNames {
    std::string start;
    std::string ready;
    std::string mapping;
};
// False when a name cannot be allocated.
bool MakeChannelObjectNames(const std::string& baseName, ChannelObjectNames* names);
