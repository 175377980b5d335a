/*
 * Builds channel names from the process id and a tag, and derives the kernel-object names from
 * them through channelnames.h, turning its CAnsiString results into std::string.
 */
#include "benchsizes.h"

#include "channelnames.h"

std::wstring MakeChannelName(const wchar_t* tag) {
    return L"tavbench" + std::to_wstring(GetCurrentProcessId()) + tag + L".tmp";
}

std::string ChannelBaseName(const std::wstring& channelName) {
    CAnsiString base;
    return ChannelBaseName(channelName.c_str(), &base) == S_OK ? base.Data() : std::string();
}

bool MakeChannelObjectNames(const std::string& baseName, ChannelObjectNames* names) {
    const CAnsiString start = MakeStartEventName(baseName.c_str());
    const CAnsiString ready = MakeReadyEventName(baseName.c_str());
    const CAnsiString mapping = MakeMappingName(baseName.c_str());
    // A null Data() means a name could not be made; checking all three before assigning leaves
    // names untouched on failure.
    if (!start.Data() || !ready.Data() || !mapping.Data()) return false;
    names->start = start.Data();
    names->ready = ready.Data();
    names->mapping = mapping.Data();
    return true;
}
