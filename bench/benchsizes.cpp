#include "benchsizes.h"

std::wstring MakeChannelName(const wchar_t* tag) {
    return L"tavbench" + std::to_wstring(GetCurrentProcessId()) + tag + L".tmp";
}

std::string ChannelBaseName(const std::wstring& channelName) {
    // The names are plain ASCII, so every code page gives the same bytes.
    std::string base;
    if (channelName.size() < 4) return base;
    for (size_t i = 0; i < channelName.size() - 4; ++i) base += static_cast<char>(channelName[i]);
    return base;
}
