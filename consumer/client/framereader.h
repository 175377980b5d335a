// The reading side of the frame channel: asks for a frame through the start
// event, waits for the ready event and finds the frame in the mapped region
// after checking its header against the layout and the mapping.
#pragma once

#include <windows.h>

#include <string>

#include "channelerror.h"
#include "framegeometry.h"
#include "scopedhandle.h"
#include "videoframe.h"
#include "win32result.h"

// WaitFrame's results besides S_OK.
// The ready event did not come within the time-out.
constexpr HRESULT kFrameTimedOut = HResultFromWin32Code(ERROR_TIMEOUT);
// The header does not fit the layout or the mapping.
constexpr HRESULT kFrameHeaderMismatch = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0201);
// The interrupt handle was signalled first; nothing was read, the request stands.
constexpr HRESULT kFrameWaitInterrupted = S_FALSE;

class CFrameReader {
public:
    // Failures are written to error, which must outlive the reader.
    explicit CFrameReader(CChannelError& error) : m_error(error) {}
    CFrameReader(const CFrameReader&) = delete;
    CFrameReader& operator=(const CFrameReader&) = delete;

    // baseName is UTF-8: the channel name less its last four characters. The
    // kernel objects' names are made from it by the sink's rule.
    //
    // The channel owner's side: creates "Ox_Start" + base (auto-reset, so each
    // signal admits exactly one frame) and "Ox_Ready" + base (auto-reset, so
    // each wait takes one announcement). Fails when either exists already.
    HRESULT CreateEvents(const std::string& baseName);
    // A reader in another process: opens the events the owner created.
    HRESULT OpenEvents(const std::string& baseName);

    // The shape of the frames to expect: the geometry of the format handed to
    // the sink (ComputeFrameGeometry), by which the sink lays them.
    void SetLayout(const FrameGeometry& layout) { m_layout = layout; }

    // Opens "Ox_Map" + base and maps it for reading. The sink makes the mapping
    // when the graph is paused or run, so call this afterwards.
    HRESULT OpenRegion();
    // Unmaps the view and closes the mapping, so that nothing of this side
    // keeps the sink's section alive; the events stay open. A request made
    // before may be answered into the region let go: its answer is then
    // asked for again (see WaitFrame).
    void CloseRegion();
    bool RegionOpen() const { return m_view.Get() != nullptr; }

    // Asks for the next frame. After a request that got no answer (its wait
    // timed out or was interrupted), the start event is polled first: still
    // signalled, the sink never took that request, and it is made anew; taken,
    // the sink lays or has laid its frame, and the ready that follows answers
    // this request, without a second signal that would let the sink overwrite
    // the frame. A taken request whose answer does not come within a whole
    // further wait is given up, and the next request signals anew.
    HRESULT RequestFrame();

    // Waits for the ready event until timeoutMs have passed since the last
    // RequestFrame, then checks the header and points frame at the rows in
    // the region, valid until the next request, CloseRegion or Close.
    // interrupt, when not null, ends the wait early with
    // kFrameWaitInterrupted; the caller may wait again with the same timeoutMs.
    // When the request was made before the region was let go and the header
    // found does not fit the layout, the sink laid its answer into the region
    // let go (or laid the format named before): the frame is asked for once
    // more within the same deadline.
    HRESULT WaitFrame(DWORD timeoutMs, HANDLE interrupt, CVideoFrame& frame);

    // Unmaps the region and closes the events.
    void Close();

    // UTF-8, as given to CreateEvents or OpenEvents.
    const std::string& BaseName() const { return m_baseName; }
    const FrameGeometry& Layout() const { return m_layout; }
    // Bytes of the mapped view, as the system reports them; 0 while unmapped.
    SIZE_T RegionSize() const { return m_regionSize; }

private:
    // Where the last request stands.
    enum RequestState {
        kAnswered,          // none made, or its ready was taken
        kUnanswered,        // signalled; no ready taken for it yet
        kAwaitingLateReady  // taken by the sink after its wait ended; not signalled again
    };

    // Closes everything, takes baseName and builds the event names; then
    // acquire(name, shown, handle) creates or opens each event (shown: the
    // name in UTF-8, for messages), and the first failure closes everything.
    template <class Acquire>
    HRESULT TakeEvents(const std::string& baseName, Acquire acquire);
    // The one rule for a frame found in the region; see videoframe.h.
    HRESULT CheckHeader(const FrameHeader& header);
    // Signals the start event for a request not yet taken.
    HRESULT SignalRequest();
    // One wait for the ready event and the check of the frame it announces.
    HRESULT WaitAnswer(DWORD timeoutMs, HANDLE interrupt, CVideoFrame& frame);

    CChannelError& m_error;
    std::string m_baseName;
    FrameGeometry m_layout = {};
    CKernelHandle m_start;
    CKernelHandle m_ready;
    CKernelHandle m_mapping;
    CMappedView m_view;
    SIZE_T m_regionSize = 0;
    DWORD m_requestTick = 0;
    RequestState m_request = kAnswered;
    // The last request was made while a region, let go since, was mapped.
    bool m_requestOutlivedRegion = false;
};
