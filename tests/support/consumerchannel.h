#pragma once
// The consumer's side of a frame channel as tests play it: the events it
// creates before it names the channel, and its view of the shared region.

#include <windows.h>

#include <string>

#include "frameregion.h"

// The base name as the sink derives it: ANSI form less the last 4 characters.
std::string BaseNameOf(const std::wstring& channelName);
bool MappingExists(const std::wstring& channelName);

// Creates "Ox_Start" and "Ox_Ready" + base name (auto-reset, the start event
// manual-reset when asked); closes them when it goes.
class CConsumerEvents {
public:
    explicit CConsumerEvents(const std::wstring& channelName, bool manualResetStart = false);
    ~CConsumerEvents();
    CConsumerEvents(const CConsumerEvents&) = delete;
    CConsumerEvents& operator=(const CConsumerEvents&) = delete;

    HANDLE Start() const { return m_start; }
    HANDLE Ready() const { return m_ready; }
    bool Valid() const { return m_start && m_ready; }
    // Whether the event is signalled; a signal of an auto-reset event is taken.
    bool TakeStart() const { return WaitForSingleObject(m_start, 0) == WAIT_OBJECT_0; }
    bool TakeReady() const { return WaitForSingleObject(m_ready, 0) == WAIT_OBJECT_0; }
    // Asks for a frame and waits, bounded, for its announcement.
    bool RequestFrame(DWORD timeoutMs) const;

private:
    HANDLE m_start = nullptr;
    HANDLE m_ready = nullptr;
};

// The consumer's view of the shared region, opened by name.
class CRegionView {
public:
    CRegionView() = default;
    ~CRegionView() { Close(); }
    CRegionView(const CRegionView&) = delete;
    CRegionView& operator=(const CRegionView&) = delete;

    bool Open(const std::wstring& channelName);
    void Close();

    const FrameHeader& Header() const { return *reinterpret_cast<const FrameHeader*>(m_view); }
    const BYTE* Rows() const { return m_view + sizeof(FrameHeader); }
    BYTE* Data() const { return m_view; }

private:
    HANDLE m_mapping = nullptr;
    BYTE* m_view = nullptr;
};
