/*
 * Moves a filter between stopped, paused and running by walking the pins the derived class
 * supplies and passing the change to the connected ones. The object lock, shared with the pins,
 * covers state changes, clock, name and graph membership. Run calls Pause while holding it, so the
 * lock must let its own thread enter again. StreamTime depends on the clock from SetSyncSource and
 * the origin given to Run, and NotifyEvent on the sink found by JoinFilterGraph.
 */
#include "basefilter.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "basepin.h"
#include "enumpins.h"

CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid)
    : CUnknown(pName, pUnk), m_clsid(clsid), m_pLock(pLock) {}

CBaseFilter::~CBaseFilter() {
    delete[] m_pName;
    if (m_pClock) m_pClock->Release();
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID) {
    if (!pClsID) return E_POINTER;
    *pClsID = m_clsid;
    return S_OK;
}

// Neither waits nor locks: the timeout is ignored and the present state returned, so a caller may
// read State_Running while Run is still telling the pins.
STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* State) {
    if (!State) return E_POINTER;
    *State = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock) {
    CAutoLock lock(m_pLock);
    // The new clock is referenced before the old one is released, because both may be the same
    // object and its last reference could otherwise go.
    if (pClock) pClock->AddRef();
    if (m_pClock) m_pClock->Release();
    m_pClock = pClock;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock) {
    if (!pClock) return E_POINTER;
    CAutoLock lock(m_pLock);
    *pClock = m_pClock;
    if (m_pClock) m_pClock->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::Stop() {
    CAutoLock lock(m_pLock);
    HRESULT hr = S_OK;
    if (m_State != State_Stopped) {
        const int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pPin = GetPin(i);
            if (!pPin || !pPin->IsConnected()) continue;
            const HRESULT hrPin = pPin->Inactive();
            // The loop goes on after a failure so that the remaining pins are still made inactive;
            // a later failure does not replace the first.
            if (FAILED(hrPin) && SUCCEEDED(hr)) hr = hrPin;
        }
    }
    m_State = State_Stopped;
    return hr;
}

STDMETHODIMP CBaseFilter::Pause() {
    CAutoLock lock(m_pLock);
    // Coming from running, the pins are not told: they became active on the way up from stopped,
    // and only the state changes.
    if (m_State == State_Stopped) {
        const int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pPin = GetPin(i);
            if (!pPin || !pPin->IsConnected()) continue;
            const HRESULT hr = pPin->Active();
            if (FAILED(hr)) return hr;
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(m_pLock);
    // Stored before the state is looked at, so a Run on a filter already running moves the stream
    // time origin without reaching the pins.
    m_tStart = tStart;
    if (m_State == State_Stopped) {
        // Through the interface, so that a derived Pause does its part.
        const HRESULT hr = static_cast<IBaseFilter*>(this)->Pause();
        if (FAILED(hr)) return hr;
    }
    if (m_State != State_Running) {
        // The state reads Running while the pins are told, so that a pin that
        // looks at it from a streaming thread (a rendered pin deciding whether
        // an end of stream completes now or at Run) sees no gap.
        const FILTER_STATE previous = m_State;
        m_State = State_Running;
        const int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pPin = GetPin(i);
            if (!pPin || !pPin->IsConnected()) continue;
            const HRESULT hr = pPin->Run(tStart);
            if (FAILED(hr)) {
                // After a start from stopped, previous was read once Pause had succeeded, so a pin
                // that fails here normally leaves the filter paused rather than stopped.
                m_State = previous;
                return hr;
            }
        }
    }
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = new (std::nothrow) CEnumPins(this, nullptr);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!ppPin) return E_POINTER;
    *ppPin = nullptr;
    if (!Id) return E_POINTER;
    CAutoLock lock(m_pLock);
    const int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
        CBasePin* pPin = GetPin(i);
        // The pin's name serves as its identifier. The comparison is exact and case-sensitive, and
        // of two pins with the same name the one with the lower index is found.
        if (pPin && pPin->Name() && wcscmp(pPin->Name(), Id) == 0) {
            *ppPin = pPin;
            pPin->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
    if (!pInfo) return E_POINTER;
    CAutoLock lock(m_pLock);
    pInfo->achName[0] = L'\0';
    if (m_pName) {
        // wcsncpy writes no terminator when the name fills the count, hence the explicit one
        // below. With MAX_FILTER_NAME at 128, a name of 200 characters is cut to its first 127.
        wcsncpy(pInfo->achName, m_pName, MAX_FILTER_NAME - 1);
        pInfo->achName[MAX_FILTER_NAME - 1] = L'\0';
    }
    pInfo->pGraph = m_pGraph;
    // The caller receives a reference of its own and must release it, although the filter itself
    // holds none on the graph.
    if (m_pGraph) m_pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
    CAutoLock lock(m_pLock);
    WCHAR* pNewName = nullptr;
    if (pName) {
        const size_t length = wcslen(pName);
        // The copy is made before any member changes, so running out of memory leaves the old
        // name, graph and sink in place.
        pNewName = new (std::nothrow) WCHAR[length + 1];
        if (!pNewName) return E_OUTOFMEMORY;
        memcpy(pNewName, pName, (length + 1) * sizeof(WCHAR));
    }
    delete[] m_pName;
    m_pName = pNewName;

    m_pGraph = pGraph;
    // Cleared first, so that no sink of an earlier graph remains when the filter leaves or the new
    // graph has no IMediaEventSink.
    m_pSink = nullptr;
    if (pGraph) {
        // The sink is the graph itself; a reference would keep the graph,
        // which holds this filter, alive for ever.
        IMediaEventSink* pSink = nullptr;
        if (SUCCEEDED(
                pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&pSink)))) {
            m_pSink = pSink;
            pSink->Release();
        }
    }
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR*) {
    return E_NOTIMPL;
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& rtStream) {
    CAutoLock lock(m_pLock);
    if (!m_pClock) return VFW_E_NO_CLOCK;
    REFERENCE_TIME now = 0;
    const HRESULT hr = m_pClock->GetTime(&now);
    if (FAILED(hr)) return hr;
    // In units of 100 ns: a clock at 5,000,000 and a start of 2,000,000 give 3,000,000, or 0.3 s.
    // Before the start time is reached the result is negative.
    rtStream = now - m_tStart;
    return S_OK;
}

BOOL CBaseFilter::IsActive() {
    CAutoLock lock(m_pLock);
    return m_State == State_Paused || m_State == State_Running;
}

HRESULT CBaseFilter::NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    IMediaEventSink* pSink = m_pSink;
    // Also the answer inside a graph that did not offer IMediaEventSink when the filter joined.
    if (!pSink) return E_NOTIMPL;
    return pSink->Notify(EventCode, EventParam1, EventParam2);
}

LONG CBaseFilter::GetPinVersion() {
    return m_PinVersion;
}

void CBaseFilter::IncrementPinVersion() {
    InterlockedIncrement(&m_PinVersion);
}
