// Names of the frame channel's kernel objects, derived from the channel name.
#pragma once

#include <windows.h>

#include "ansistring.h"
#include "win32result.h"

// Characters cut from the end of the channel name to form the base name: the
// extension of the backing file's path, as in cam1.tmp -> cam1.
constexpr int kChannelNameCut = 4;

// The first n bytes of the name's ANSI (CP_ACP) form, n being its length in
// UTF-16 units, less the last 4 of those bytes: cam1.tmp -> cam1; a name of
// exactly 4 characters gives the empty base name (with storage).
// This is the one place that decides which names are usable anywhere: a null
// name, one of fewer than 4 characters, one with a character that the ANSI
// code page lacks (which it would replace by "?" or a look-alike:
// ConvertExactForm), and one whose base name no object name can be built on
// have no base name: a base name with a backslash (a
// separator of the kernel object namespace), or one so long that a prefixed
// name would pass MAX_PATH characters (more than 252 bytes). S_OK with *base;
// kInvalidNameResult (the bare 123) for a name without base name;
// E_OUTOFMEMORY. *base is without storage unless S_OK.
HRESULT ChannelBaseName(LPCWSTR channelName, CAnsiString* base);

// "Ox_Start", "Ox_Ready", "Ox_Map" and "Ox_Sink" followed directly by base
// (null counts as empty). A string without storage means the allocation failed.
CAnsiString MakeStartEventName(const char* base);
CAnsiString MakeReadyEventName(const char* base);
CAnsiString MakeMappingName(const char* base);
// The sinks' claim of a base name (channelclaim.h); consumers never make it.
CAnsiString MakeClaimName(const char* base);
