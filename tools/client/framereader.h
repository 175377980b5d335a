// The reading side of the frame channel: asks for a frame through the start
// event, waits for the ready event and finds the frame in the mapped region
// after checking its header against the mapping.
#pragma once

#include <windows.h>

#include <string>

#include "scopedhandle.h"
#include "videoframe.h"

// WaitFrame's results besides S_OK.
// The ready event did not come within the time-out.
constexpr HRESULT kFrameTimedOut = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_WIN32, ERROR_TIMEOUT);
// The header does not fit the mapping or the format handed to the sink.
constexpr HRESULT kFrameHeaderMismatch = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0201);
// The interrupt handle was signalled first; nothing was read, the request stands.
constexpr HRESULT kFrameWaitInterrupted = S_FALSE;

class CFrameReader {
public:
    CFrameReader() = default;
    CFrameReader(const CFrameReader&) = delete;
    CFrameReader& operator=(const CFrameReader&) = delete;

    // The channel owner's side: creates "Ox_Start" + base (auto-reset, so each
    // signal admits exactly one frame) and "Ox_Ready" + base (auto-reset, so
    // each wait takes one announcement). Fails when either exists already.
    HRESULT CreateEvents(const char* baseName);
    // A reader in another process: opens the events the owner created.
    HRESULT OpenEvents(const char* baseName);

    // The shape of the frames to expect, from the format handed to the sink.
    void SetLayout(const CFrameLayout& layout) { m_layout = layout; }

    // Opens "Ox_Map" + base and maps it for reading. The sink makes the mapping
    // when the graph is paused or run, so call this afterwards.
    HRESULT OpenRegion();

    // Signals the start event: the sink lays the next frame it receives.
    HRESULT RequestFrame();

    // Waits for the ready event until timeoutMs have passed since the last
    // RequestFrame, then checks the header and points frame at the rows in
    // the region, valid until the next request or Close.
    // interrupt, when not null, ends the wait early with
    // kFrameWaitInterrupted; the caller may wait again with the same timeoutMs.
    HRESULT WaitFrame(DWORD timeoutMs, HANDLE interrupt, CVideoFrame& frame);

    // Unmaps the region and closes the events.
    void Close();

    const std::string& BaseName() const { return m_baseName; }
    const CFrameLayout& Layout() const { return m_layout; }
    // Bytes of the mapped view, as the system reports them; 0 while unmapped.
    SIZE_T RegionSize() const { return m_regionSize; }
    // What went wrong in the last failed call, and what to do about it.
    const std::string& LastError() const { return m_error; }

private:
    // Closes everything, takes baseName and builds the event names; then
    // acquire(name, handle) creates or opens each event, and the first failure
    // closes everything again.
    template <class Acquire>
    HRESULT TakeEvents(const char* baseName, Acquire acquire);
    HRESULT CheckHeader(const FrameHeader& header);
    HRESULT Fail(HRESULT hr, const std::string& message);

    std::string m_baseName;
    CFrameLayout m_layout;
    CKernelHandle m_start;
    CKernelHandle m_ready;
    CKernelHandle m_mapping;
    CMappedView m_view;
    SIZE_T m_regionSize = 0;
    DWORD m_requestTick = 0;
    std::string m_error;
};
