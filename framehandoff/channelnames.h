// Names of the frame channel's kernel objects, derived from the channel name.
#pragma once

#include <windows.h>

#include "ansistring.h"

// Characters cut from the end of the channel name to form the base name: the
// extension of the backing file's path, as in cam1.tmp -> cam1.
constexpr int kChannelNameCut = 4;

// The first n bytes of the name's ANSI (CP_ACP) form, n being its length in
// UTF-16 units, less the last 4 of those bytes: cam1.tmp -> cam1; a name of
// exactly 4 characters gives the empty base name (with storage).
// A null name or one of fewer than 4 characters has no base name, and so is no
// usable channel name anywhere: this is the one place that decides it. Such a
// name, or a failed allocation, gives a string without storage.
CAnsiString ChannelBaseName(LPCWSTR channelName);

// "Ox_Start", "Ox_Ready", "Ox_Map" and "Ox_Sink" followed directly by base
// (null counts as empty). A string without storage means the allocation failed.
CAnsiString MakeStartEventName(const char* base);
CAnsiString MakeReadyEventName(const char* base);
CAnsiString MakeMappingName(const char* base);
// The sinks' claim of a base name (channelclaim.h); consumers never make it.
CAnsiString MakeClaimName(const char* base);
