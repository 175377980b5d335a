/*
 * Turns the end of a stream into one EC_COMPLETE for the graph. EndOfStream, or Run when the
 * filter was not yet running, sets m_bCompleteNotified under m_EndOfStreamLock and then calls
 * DoCompleteHandling with the lock released. Active and EndFlush clear both flags, so a new stream
 * can complete again.
 */
#include "renderedinputpin.h"

#include "basefilter.h"

CRenderedInputPin::CRenderedInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                                     HRESULT* phr, LPCWSTR pName)
    : CBaseInputPin(pObjectName, pFilter, pLock, phr, pName) {}

STDMETHODIMP CRenderedInputPin::EndOfStream() {
    const HRESULT hr = CheckStreaming();
    // Anything but S_OK, such as S_FALSE during a flush, goes back without the end being noted.
    if (hr != S_OK) return hr;

    bool complete = false;
    {
        CAutoLock lock(&m_EndOfStreamLock);
        if (!m_bAtEndOfStream) {
            m_bAtEndOfStream = true;
            // The filter's Run reads Running before it reaches its pins, so an
            // end of stream either sees it here or is found by Run below.
            FILTER_STATE state = State_Stopped;
            m_pFilter->GetState(0, &state);
            complete = state == State_Running && !m_bCompleteNotified;
            if (complete) m_bCompleteNotified = true;
        }
    }
    if (complete) DoCompleteHandling();
    return hr;
}

STDMETHODIMP CRenderedInputPin::EndFlush() {
    {
        CAutoLock lock(&m_EndOfStreamLock);
        m_bAtEndOfStream = false;
        m_bCompleteNotified = false;
    }
    return CBaseInputPin::EndFlush();
}

HRESULT CRenderedInputPin::Active() {
    {
        CAutoLock lock(&m_EndOfStreamLock);
        m_bAtEndOfStream = false;
        m_bCompleteNotified = false;
    }
    return CBaseInputPin::Active();
}

HRESULT CRenderedInputPin::Run(REFERENCE_TIME tStart) {
    bool complete = false;
    {
        CAutoLock lock(&m_EndOfStreamLock);
        // After an end of stream while paused the flags are true and false, so this Run notifies;
        // a second Run finds both true and stays silent.
        complete = m_bAtEndOfStream && !m_bCompleteNotified;
        if (complete) m_bCompleteNotified = true;
    }
    if (complete) DoCompleteHandling();
    return CBaseInputPin::Run(tStart);
}

void CRenderedInputPin::DoCompleteHandling() {
    m_pFilter->NotifyEvent(EC_COMPLETE, S_OK,
                           reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(m_pFilter)));
}
