#include "framesinkfilter.h"

#include "framesink.h"
#include "framesinkinputpin.h"

CFrameSinkFilter::CFrameSinkFilter(CFrameSink* pSink, LPUNKNOWN pUnk, CCritSec* pLock)
    : CBaseFilter(nullptr, pUnk, pLock, CLSID_TavrinFrameSink), m_pSink(pSink) {}

int CFrameSinkFilter::GetPinCount() { return 1; }

CBasePin* CFrameSinkFilter::GetPin(int n) { return n == 0 ? m_pSink->InputPin() : nullptr; }

// Channel failures do not hinder a state change: the pin lays no frames while
// the channel is not open, and the next Pause or Run tries again.

STDMETHODIMP CFrameSinkFilter::Stop() {
    CAutoLock lock(m_pLock);
    m_pSink->CloseChannel();
    return CBaseFilter::Stop();
}

STDMETHODIMP CFrameSinkFilter::Pause() {
    CAutoLock lock(m_pLock);
    m_pSink->OpenChannel();
    return CBaseFilter::Pause();
}

STDMETHODIMP CFrameSinkFilter::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(m_pLock);
    m_pSink->OpenChannel();
    return CBaseFilter::Run(tStart);
}
