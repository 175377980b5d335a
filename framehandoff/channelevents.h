// The event side of the frame channel: the start event, by which the consumer
// asks for a frame, and the ready event, by which a laid frame is announced.
#pragma once

#include <windows.h>

#include "scopedhandle.h"
#include "win32result.h"

// Owns both event handles; null while an event is not open. The consumer
// creates the events; they are only opened here, by name ("Ox_Start" and
// "Ox_Ready" + base name, channelnames.h).
//
// Not thread-safe: the owner serialises OpenEvents with PollStart and
// SignalReady (the pin does so with the sink's receive lock).
class CChannelEvents {
public:
    CChannelEvents() = default;
    // Closes both handles.
    ~CChannelEvents() = default;
    CChannelEvents(const CChannelEvents&) = delete;
    CChannelEvents& operator=(const CChannelEvents&) = delete;

    // Closes the held pair, then opens the pair named after channelName, not
    // inheritable, each with the one right the sink uses of it: SYNCHRONIZE
    // to poll the start event, EVENT_MODIFY_STATE to signal the ready event,
    // so that a consumer's DACL that grants no more lets the sink in. An
    // event that cannot be opened stays null, and Refusal tells why; a name
    // without base name (ChannelBaseName), among them one too long for the
    // object names, opens nothing.
    void OpenEvents(LPCWSTR channelName);
    // Why the last OpenEvents left an event closed, as an HRESULT: the first
    // failure (kEventsMissingRefusal, kEventsDeniedRefusal, another Win32
    // error, E_OUTOFMEMORY). S_OK when both opened, before any OpenEvents,
    // and for a name without base name, which the channel refuses itself.
    HRESULT Refusal() const { return m_refusal; }

    // True when the start event is signalled (polled with a time-out of 0,
    // which takes the signal of an auto-reset event). False without event.
    bool PollStart();
    // Signals the ready event, if one is open; the result is ignored.
    void SignalReady();

    HANDLE StartEvent() const { return m_start.Get(); }
    HANDLE ReadyEvent() const { return m_ready.Get(); }

private:
    CKernelHandle m_start;
    CKernelHandle m_ready;
    HRESULT m_refusal = S_OK;
};
