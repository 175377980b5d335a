/*
 * Derives the base name from a channel name and puts a fixed prefix before it for each kind of
 * kernel object, passing a failed allocation on as a string without storage.
 */
#include "channelnames.h"

#include <cwchar>

namespace {

// Owns a BSTR for the duration of one name derivation.
class CScopedBstr {
public:
    explicit CScopedBstr(LPCWSTR text) : m_bstr(SysAllocString(text)) {}
    ~CScopedBstr() { SysFreeString(m_bstr); }
    CScopedBstr(const CScopedBstr&) = delete;
    CScopedBstr& operator=(const CScopedBstr&) = delete;
    BSTR Get() const { return m_bstr; }

private:
    BSTR m_bstr;
};

CAnsiString MakePrefixedName(const char* prefix, const char* base) {
    CAnsiString name(prefix);
    // Append would start a fresh buffer on a string without storage, and the result would be the
    // base without its prefix.
    if (!name.Data()) return CAnsiString();
    name.Append(base);
    return name;
}

bool HasChannelBaseName(LPCWSTR channelName) {
    return channelName && wcsnlen(channelName, kChannelNameCut) >= static_cast<size_t>(kChannelNameCut);
}

}  // namespace

CAnsiString ChannelBaseName(LPCWSTR channelName) {
    CAnsiString base;
    if (!HasChannelBaseName(channelName)) return base;
    CScopedBstr copy(channelName);
    if (!copy.Get()) return base;
    base.AssignBstr(copy.Get());
    // Cuts bytes after the conversion: cam1.tmp has 8 and keeps 4. If AssignBstr failed, the
    // length is 0, and -4 leaves the string without storage, as callers expect of a failure.
    base.Resize(-kChannelNameCut);
    return base;
}

CAnsiString MakeStartEventName(const char* base) { return MakePrefixedName("Ox_Start", base); }

CAnsiString MakeReadyEventName(const char* base) { return MakePrefixedName("Ox_Ready", base); }

CAnsiString MakeMappingName(const char* base) { return MakePrefixedName("Ox_Map", base); }

CAnsiString MakeClaimName(const char* base) { return MakePrefixedName("Ox_Sink", base); }
