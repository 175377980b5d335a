#pragma once
// The consumer's side of a frame channel as tests play it: the events it
// creates before it names the channel, and its view of the shared region.

#include <windows.h>

#include <string>

#include "frameregion.h"
#include "scopedhandle.h"

// The base name as the sink derives it: ANSI form less the last 4 characters.
std::string BaseNameOf(const std::wstring& channelName);
bool MappingExists(const std::wstring& channelName);

// Creates "Ox_Start" and "Ox_Ready" + base name (auto-reset, the start event
// manual-reset when asked); closes them when it goes.
class CConsumerEvents {
public:
    explicit CConsumerEvents(const std::wstring& channelName, bool manualResetStart = false);

    HANDLE Start() const { return m_start.Get(); }
    HANDLE Ready() const { return m_ready.Get(); }
    bool Valid() const { return m_start.IsOpen() && m_ready.IsOpen(); }
    // Whether the event is signalled; a signal of an auto-reset event is taken.
    bool TakeStart() const { return WaitForSingleObject(m_start.Get(), 0) == WAIT_OBJECT_0; }
    bool TakeReady() const { return WaitForSingleObject(m_ready.Get(), 0) == WAIT_OBJECT_0; }
    // Asks for a frame and waits, bounded, for its announcement.
    bool RequestFrame(DWORD timeoutMs) const;

private:
    CKernelHandle m_start;
    CKernelHandle m_ready;
};

// The consumer's view of the shared region, opened by name.
class CRegionView {
public:
    bool Open(const std::wstring& channelName);
    void Close();

    const FrameHeader& Header() const { return *reinterpret_cast<const FrameHeader*>(Data()); }
    const BYTE* Rows() const { return Data() + sizeof(FrameHeader); }
    BYTE* Data() const { return static_cast<BYTE*>(m_view.Get()); }

private:
    CKernelHandle m_mapping;
    CMappedView m_view;
};
