#pragma once
// An input pin whose stream ends in its filter: end of stream becomes EC_COMPLETE.

#include <windows.h>
#include "baseinputpin.h"

class CRenderedInputPin : public CBaseInputPin {
public:
    CRenderedInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                      LPCWSTR pName);

    // Returns CheckStreaming. The first end of stream is noted; the graph gets
    // one EC_COMPLETE, at once while the filter runs, else at its next Run.
    // Takes no object lock, so it may be called under the filter's own locks.
    STDMETHODIMP EndOfStream() override;
    // Forgets the end of stream.
    STDMETHODIMP EndFlush() override;

    // Forgets the end of stream.
    HRESULT Active() override;
    // Sends the EC_COMPLETE of an end of stream noted while paused.
    HRESULT Run(REFERENCE_TIME tStart) override;

protected:
    // Sends the graph EC_COMPLETE, with the filter as its second parameter.
    void DoCompleteHandling();

    bool m_bAtEndOfStream = false;
    bool m_bCompleteNotified = false;

private:
    // Guards the two notes; never held while calling out of the pin.
    CCritSec m_EndOfStreamLock;
};
