#include "framesinkfilter.h"

#include "framesink.h"
#include "framesinkinputpin.h"

CFrameSinkFilter::CFrameSinkFilter(CFrameSink* pSink, LPUNKNOWN pUnk, CCritSec* pLock)
    : CBaseFilter(nullptr, pUnk, pLock, CLSID_TavrinFrameSink), m_pSink(pSink) {}

int CFrameSinkFilter::GetPinCount() { return 1; }

CBasePin* CFrameSinkFilter::GetPin(int n) { return n == 0 ? m_pSink->InputPin() : nullptr; }

namespace {

// A state change goes ahead whatever the opening gave, so that the pin stays
// usable and the next Pause or Run tries again; the caller learns of a channel
// that could not be opened when the change itself succeeded. A sink without
// a usable name (the bare 123) has no channel to report yet.
HRESULT ReportOpening(HRESULT changed, HRESULT opened) {
    return SUCCEEDED(changed) && FAILED(opened) ? opened : changed;
}

}  // namespace

// A channel that cannot be closed does not hinder Stop: the pin lays no
// frames while the filter is stopped, and the next Stop tries again.
STDMETHODIMP CFrameSinkFilter::Stop() {
    CAutoLock lock(m_pLock);
    m_pSink->CloseChannel();
    return CBaseFilter::Stop();
}

STDMETHODIMP CFrameSinkFilter::Pause() {
    CAutoLock lock(m_pLock);
    const HRESULT opened = m_pSink->OpenChannel();
    // A graph pauses a running filter on its way to Stop, which must not fail
    // for a channel that is about to close.
    const bool stopping = m_State == State_Running;
    const HRESULT changed = CBaseFilter::Pause();
    return stopping ? changed : ReportOpening(changed, opened);
}

STDMETHODIMP CFrameSinkFilter::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(m_pLock);
    const HRESULT opened = m_pSink->OpenChannel();
    // From Stopped the base class would pause through this filter's Pause,
    // whose report would end its Run before the pins run; the channel has
    // had its opening here.
    HRESULT changed = m_State == State_Stopped ? CBaseFilter::Pause() : S_OK;
    if (SUCCEEDED(changed)) changed = CBaseFilter::Run(tStart);
    return ReportOpening(changed, opened);
}
