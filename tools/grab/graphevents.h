// The filter graph's event queue, read for what ends a grab: errors, lost
// devices and the end of the stream.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <control.h>

#include <string>

#include "comptr.h"
#include "tavrinconsumer.h"

class CGraphEvents {
public:
    // channel, not owned, names the sink's refusals of it (null: none).
    HRESULT Attach(IGraphBuilder* graph, TavrinChannel* channel, std::string& error);

    // Signalled while events are queued.
    HANDLE Handle() const { return m_handle; }

    // Takes every queued event. A failure event (error abort, lost device,
    // user abort) fails with its text in error, the consumer library's for
    // an error abort of the channel's sink; an end of stream sets
    // *completed and is otherwise not a failure.
    HRESULT Drain(bool* completed, std::string& error);

    // Takes events until signal is set (S_OK) or an end of stream comes
    // (S_FALSE), at most timeoutMs long.
    HRESULT WaitForSignal(HANDLE signal, DWORD timeoutMs, std::string& error);

private:
    CInterfacePtr<IMediaEvent> m_events;
    HANDLE m_handle = nullptr;  // owned by the graph
    TavrinChannel* m_channel = nullptr;
};
