// One sink per channel: the claim that a sink holds on a base name while its
// channel is open, so that a second sink, in any process, cannot lay frames of
// another source into the same region.
#pragma once

#include <windows.h>

#include "ansistring.h"
#include "scopedhandle.h"

// The claim is a named mutex, "Ox_Sink" + base name (channelnames.h), that only
// sinks create and that nobody waits on: it exists while some sink holds a
// handle of it, so it ends with its holder, also with one that crashed or was
// killed. A consumer never makes it, so a consumer's kept view claims nothing.
//
// Not thread-safe: the channel's owner serialises all calls.
class CChannelClaim {
public:
    CChannelClaim() = default;
    // Releases a claim held.
    ~CChannelClaim() = default;
    CChannelClaim(const CChannelClaim&) = delete;
    CChannelClaim& operator=(const CChannelClaim&) = delete;

    // Releases a claim held, then claims baseName: S_OK; kChannelBusyResult
    // when another holder of the claim's name lives (a sink, or any object
    // that another process made under that name); the system's error as an
    // HRESULT for any other failure; E_OUTOFMEMORY when the name cannot be
    // built. Held only on S_OK.
    HRESULT Take(const char* baseName);
    // Whether baseName could be claimed now, claiming nothing: S_OK when no
    // object holds the claim's name; otherwise as Take.
    static HRESULT Test(const char* baseName);
    void Release();
    bool IsHeld() const { return m_mutex.IsOpen(); }
    // Held for exactly this base name.
    bool IsFor(const char* baseName) const;
    void Swap(CChannelClaim& other);

private:
    CKernelHandle m_mutex;
    CAnsiString m_baseName;  // without storage while nothing is held
};
