#pragma once
// The filter the graph sees: one input pin, no output pin. It ties the frame
// channel to the graph's state: Pause and Run open the channel and Stop closes
// it, each before the base class changes the state. Pause and Run return the
// opening's failure (another sink holds the name, a kept section too small,
// any Win32 failure) after a state change that succeeded.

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
    CFrameSink* const m_pSink;
};
