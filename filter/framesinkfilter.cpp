#include "framesinkfilter.h"

#include <evcode.h>

#include "framesink.h"
#include "framesinkinputpin.h"

CFrameSinkFilter::CFrameSinkFilter(CFrameSink* pSink, LPUNKNOWN pUnk, CCritSec* pLock)
    : CBaseFilter(nullptr, pUnk, pLock, CLSID_TavrinFrameSink), m_pFrameSink(pSink) {}

int CFrameSinkFilter::GetPinCount() { return 1; }

CBasePin* CFrameSinkFilter::GetPin(int n) { return n == 0 ? m_pFrameSink->InputPin() : nullptr; }

void CFrameSinkFilter::OpenAndReportChannel() {
    const HRESULT opened = m_pFrameSink->OpenChannel();
    // A graph pauses a running filter on its way to Stop: no news for the host.
    if (m_State == State_Running) return;
    // A sink never named (the bare kInvalidNameResult) has no channel to
    // refuse.
    if (!FAILED(opened)) {
        m_reportedRefusal = S_OK;
        return;
    }
    // From Stopped a Run pauses first: one refusal, one event. A refusal
    // that found no graph to post to is posted by the next Pause or Run.
    if (opened == m_reportedRefusal) return;
    if (SUCCEEDED(NotifyEvent(EC_ERRORABORT, opened, 0))) m_reportedRefusal = opened;
}

// A channel that cannot be closed does not hinder Stop: the pin lays no
// frames while the filter is stopped, and the next Stop tries again.
STDMETHODIMP CFrameSinkFilter::Stop() {
    CAutoLock lock(m_pLock);
    m_pFrameSink->CloseChannel();
    m_reportedRefusal = S_OK;
    return CBaseFilter::Stop();
}

STDMETHODIMP CFrameSinkFilter::Pause() {
    CAutoLock lock(m_pLock);
    OpenAndReportChannel();
    return CBaseFilter::Pause();
}

STDMETHODIMP CFrameSinkFilter::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(m_pLock);
    OpenAndReportChannel();
    return CBaseFilter::Run(tStart);
}
