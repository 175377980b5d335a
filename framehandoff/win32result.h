// Result codes of the frame channel operations.
#pragma once

#include <windows.h>

// ERROR_INVALID_NAME returned as the plain number, not as an HRESULT: the
// consumer tests for exactly this positive value, which FAILED() does not count.
// Means no usable channel name (one with characters the ANSI code page lacks
// included), or a path that does not fit MAX_PATH ANSI bytes.
constexpr HRESULT kInvalidNameResult = ERROR_INVALID_NAME;

// ERROR_FILENAME_EXCED_RANGE, likewise bare: a channel name longer than MAX_PATH.
constexpr HRESULT kNameTooLongResult = ERROR_FILENAME_EXCED_RANGE;

// A Win32 error code as an HRESULT: its low 16 bits under FACILITY_WIN32 with
// the failure bit set; 0 gives S_OK.
constexpr HRESULT HResultFromWin32Code(DWORD code) {
    if (code == 0) return S_OK;
    return static_cast<HRESULT>((code & 0xFFFFu) | (static_cast<DWORD>(FACILITY_WIN32) << 16) | 0x80000000u);
}

// Refusals of a channel opening, as HRESULTs (see HResultFromWin32Code):
// another sink, or any other object, holds the base name's claim
// (ERROR_BUSY); the section of the name that lives already, kept by a
// consumer's view or made by another process, cannot hold the region the
// format asks for (ERROR_USER_MAPPED_FILE); a section of the name lives that
// does not lie over the channel's backing file (ERROR_ALREADY_EXISTS).
constexpr HRESULT kChannelBusyResult = HResultFromWin32Code(ERROR_BUSY);
constexpr HRESULT kRegionTooSmallResult = HResultFromWin32Code(ERROR_USER_MAPPED_FILE);
constexpr HRESULT kMappingTakenResult = HResultFromWin32Code(ERROR_ALREADY_EXISTS);

// Why a name that was given opens no channel, as failures that a host's
// FAILED() sees, posted from Pause and Run where SetFileName gave the bare
// code: a path too long (over MAX_PATH characters, or more than MAX_PATH ANSI
// bytes), or a name without base name; and kLostCharactersResult (below).
constexpr HRESULT kNameTooLongRefusal = HResultFromWin32Code(ERROR_FILENAME_EXCED_RANGE);
constexpr HRESULT kInvalidNameRefusal = HResultFromWin32Code(ERROR_INVALID_NAME);

// A text with characters that the code page it is converted into lacks
// (ERROR_NO_UNICODE_TRANSLATION): its narrow form would name a look-alike
// path or object, so it names none. Also posted for such a channel name.
constexpr HRESULT kLostCharactersResult = HResultFromWin32Code(ERROR_NO_UNICODE_TRANSLATION);

// Why the sink cannot use the consumer's events, posted from Pause and Run
// where the channel itself opened: an event of the channel's names does not
// exist (ERROR_FILE_NOT_FOUND), or its security does not grant this process
// the one right the sink uses of it (ERROR_ACCESS_DENIED: a DACL, or the
// label of a consumer at a higher integrity level). Any other failure of the
// opening is passed on as its HRESULT.
constexpr HRESULT kEventsMissingRefusal = HResultFromWin32Code(ERROR_FILE_NOT_FOUND);
constexpr HRESULT kEventsDeniedRefusal = HResultFromWin32Code(ERROR_ACCESS_DENIED);

// The calling thread's last Win32 error as an HRESULT. Call it right after the
// failed function, before anything else can overwrite the error.
inline HRESULT HResultFromLastError() { return HResultFromWin32Code(GetLastError()); }
