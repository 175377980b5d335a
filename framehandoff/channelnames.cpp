#include "channelnames.h"

#include <cstring>
#include <cwchar>
#include <utility>

#include "scopedbstr.h"

namespace {

// The object names' prefixes, the longest first.
const char kStartPrefix[] = "Ox_Start";
const char kReadyPrefix[] = "Ox_Ready";
const char kMappingPrefix[] = "Ox_Map";
const char kClaimPrefix[] = "Ox_Sink";
constexpr LONG kLongestPrefix = sizeof kStartPrefix - 1;
static_assert(sizeof kReadyPrefix <= sizeof kStartPrefix && sizeof kMappingPrefix <= sizeof kStartPrefix &&
                  sizeof kClaimPrefix <= sizeof kStartPrefix,
              "no prefix is longer than the one the length test counts");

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

HRESULT ChannelBaseName(LPCWSTR channelName, CAnsiString* base) {
    *base = CAnsiString();
    if (!HasChannelBaseName(channelName)) return kInvalidNameResult;
    // A name the code page cannot carry whole would name look-alike objects,
    // and its path a look-alike file.
    const HRESULT exact = ConvertExactForm(CP_ACP, channelName, nullptr, 0);
    if (exact == E_OUTOFMEMORY) return E_OUTOFMEMORY;
    if (exact != S_OK) return kInvalidNameResult;
    CScopedBstr copy(channelName);
    if (!copy.Get()) return E_OUTOFMEMORY;
    CAnsiString cut;
    cut.AssignBstr(copy.Get());
    if (!cut.Data()) return E_OUTOFMEMORY;
    cut.Resize(-kChannelNameCut);
    if (!cut.Data()) return E_OUTOFMEMORY;
    // Tested on the ANSI bytes: a double-byte code page may make a backslash
    // of a character that is none.
    if (std::strchr(cut.Data(), '\\')) return kInvalidNameResult;
    // The narrow object functions take names of at most MAX_PATH characters.
    if (cut.Length() + kLongestPrefix > MAX_PATH) return kInvalidNameResult;
    *base = std::move(cut);
    return S_OK;
}

CAnsiString MakeStartEventName(const char* base) { return MakePrefixedName(kStartPrefix, base); }

CAnsiString MakeReadyEventName(const char* base) { return MakePrefixedName(kReadyPrefix, base); }

CAnsiString MakeMappingName(const char* base) { return MakePrefixedName(kMappingPrefix, base); }

CAnsiString MakeClaimName(const char* base) { return MakePrefixedName(kClaimPrefix, base); }
