#pragma once
// The filter the graph sees: one input pin, no output pin. It ties the frame
// channel to the graph's state: Pause and Run open the channel and Stop closes
// it, each before the base class changes the state. A channel that cannot be
// opened (another sink holds the name, a section too small or another
// process's, a name given that opens no channel, consumer's events that the
// sink cannot open, any Win32 failure) does not fail Pause or Run, so that a
// graph manager never takes the graph for stopped while its filters are
// paused; the refusal reaches the host as EC_ERRORABORT with the opening's
// HRESULT, posted before Pause or Run returns, once until the refusal changes
// or the filter stops; a running filter that is paused, on its way to Stop,
// posts nothing. A sink never named posts nothing.

#include "basefilter.h"

class CFrameSink;

class CFrameSinkFilter : public CBaseFilter {
public:
    // The filter keeps no reference count of its own: its IUnknown calls go to
    // pUnk, the sink's controlling IUnknown.
    CFrameSinkFilter(CFrameSink* pSink, LPUNKNOWN pUnk, CCritSec* pLock);

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

private:
    // With the filter lock held: tries to open the channel and posts a new refusal.
    void OpenAndReportChannel();

    // The sink that owns the filter; CBaseFilter's m_pSink is the graph's
    // event sink.
    CFrameSink* const m_pFrameSink;
    HRESULT m_reportedRefusal = S_OK;  // last posted since the filter stopped or opened
};
