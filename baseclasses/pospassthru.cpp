/*
 * Passes seek, position and rate calls made on this object to the filter upstream. A call on
 * IMediaSeeking runs through Seeking and GetPeerSeeking, one on IMediaPosition through Position
 * and GetPeer, and both paths end in GetUpstream, which asks the pin connected to m_pPin. Nothing
 * about the position or the peer is stored between calls, so a new connection takes effect at the
 * next call. The IDispatch methods are answered locally from a type description that is loaded on
 * demand and shared by all threads through m_pTypeInfo.
 */
#include "pospassthru.h"

#include "comptr.h"

// A null pPin is reported but still stored; GetUpstream then answers E_NOTIMPL. On success *phr is
// not written, so an earlier error in it survives.
CPosPassThru::CPosPassThru(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, IPin* pPin)
    : CUnknown(pName, pUnk), m_pPin(pPin) {
    if (!pPin && phr) *phr = E_POINTER;
}

CPosPassThru::~CPosPassThru() {
    if (m_pTypeInfo) m_pTypeInfo->Release();
}

// IMediaSeeking and IMediaPosition each bring their own IUnknown base, so the cast picks which
// vtable the caller gets. GetInterface adds the reference through the delegating AddRef, which
// counts on the outer object when there is one.
STDMETHODIMP CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    if (riid == IID_IMediaPosition) return GetInterface(static_cast<IMediaPosition*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

namespace {

// The interface riid of the pin connected to pPin, or E_NOTIMPL.
HRESULT GetUpstream(IPin* pPin, REFIID riid, void** ppv) {
    *ppv = nullptr;
    if (!pPin) return E_NOTIMPL;
    CInterfacePtr<IPin> pConnected;
    // ConnectedTo hands back a referenced pin, which pConnected releases on return. Its own error
    // code, such as VFW_E_NOT_CONNECTED, is replaced, so callers see a single code for having no
    // peer.
    if (FAILED(pPin->ConnectedTo(&pConnected)) || !pConnected) return E_NOTIMPL;
    if (FAILED(pConnected->QueryInterface(riid, ppv)) || !*ppv) {
        *ppv = nullptr;
        return E_NOTIMPL;
    }
    return S_OK;
}

}  // namespace

HRESULT CPosPassThru::GetPeerSeeking(IMediaSeeking** ppMS) {
    if (!ppMS) return E_POINTER;
    return GetUpstream(m_pPin, IID_IMediaSeeking, reinterpret_cast<void**>(ppMS));
}

HRESULT CPosPassThru::GetPeer(IMediaPosition** ppMP) {
    if (!ppMP) return E_POINTER;
    return GetUpstream(m_pPin, IID_IMediaPosition, reinterpret_cast<void**>(ppMP));
}

// Looks up the peer afresh, hands it to call and returns that result unchanged, success codes such
// as S_FALSE included. The lambdas below capture by reference, which holds because call runs
// before this returns.
template <class F>
HRESULT CPosPassThru::Seeking(F call) {
    CInterfacePtr<IMediaSeeking> pMS;
    const HRESULT hr = GetPeerSeeking(&pMS);
    if (FAILED(hr)) return hr;
    return call(pMS.Get());
}

// The same for IMediaPosition. The two lookups are independent: a peer with only IMediaSeeking
// serves those methods while these answer E_NOTIMPL.
template <class F>
HRESULT CPosPassThru::Position(F call) {
    CInterfacePtr<IMediaPosition> pMP;
    const HRESULT hr = GetPeer(&pMP);
    if (FAILED(hr)) return hr;
    return call(pMP.Get());
}

STDMETHODIMP CPosPassThru::GetCapabilities(DWORD* pCapabilities) {
    return Seeking([&](IMediaSeeking* p) { return p->GetCapabilities(pCapabilities); });
}

STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD* pCapabilities) {
    return Seeking([&](IMediaSeeking* p) { return p->CheckCapabilities(pCapabilities); });
}

STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID* pFormat) {
    return Seeking([&](IMediaSeeking* p) { return p->IsFormatSupported(pFormat); });
}

STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID* pFormat) {
    return Seeking([&](IMediaSeeking* p) { return p->QueryPreferredFormat(pFormat); });
}

STDMETHODIMP CPosPassThru::GetTimeFormat(GUID* pFormat) {
    return Seeking([&](IMediaSeeking* p) { return p->GetTimeFormat(pFormat); });
}

STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID* pFormat) {
    return Seeking([&](IMediaSeeking* p) { return p->IsUsingTimeFormat(pFormat); });
}

STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID* pFormat) {
    return Seeking([&](IMediaSeeking* p) { return p->SetTimeFormat(pFormat); });
}

STDMETHODIMP CPosPassThru::GetDuration(LONGLONG* pDuration) {
    return Seeking([&](IMediaSeeking* p) { return p->GetDuration(pDuration); });
}

STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG* pStop) {
    return Seeking([&](IMediaSeeking* p) { return p->GetStopPosition(pStop); });
}

STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG* pCurrent) {
    return Seeking([&](IMediaSeeking* p) { return p->GetCurrentPosition(pCurrent); });
}

STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat,
                                             LONGLONG Source, const GUID* pSourceFormat) {
    return Seeking([&](IMediaSeeking* p) {
        return p->ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat);
    });
}

// Both pointers go through uncopied, so a peer asked with AM_SEEKING_ReturnTime writes the
// converted times straight into the caller's variables.
STDMETHODIMP CPosPassThru::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                        DWORD dwStopFlags) {
    return Seeking([&](IMediaSeeking* p) {
        return p->SetPositions(pCurrent, dwCurrentFlags, pStop, dwStopFlags);
    });
}

STDMETHODIMP CPosPassThru::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    return Seeking([&](IMediaSeeking* p) { return p->GetPositions(pCurrent, pStop); });
}

STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    return Seeking([&](IMediaSeeking* p) { return p->GetAvailable(pEarliest, pLatest); });
}

STDMETHODIMP CPosPassThru::SetRate(double dRate) {
    return Seeking([&](IMediaSeeking* p) { return p->SetRate(dRate); });
}

STDMETHODIMP CPosPassThru::GetRate(double* pdRate) {
    return Seeking([&](IMediaSeeking* p) { return p->GetRate(pdRate); });
}

STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG* pllPreroll) {
    return Seeking([&](IMediaSeeking* p) { return p->GetPreroll(pllPreroll); });
}

// From here on times are REFTIME, a double in seconds, while the times above are LONGLONG in the
// current time format. With TIME_FORMAT_MEDIA_TIME, 1.5 here is 15000000 there; nothing is
// converted, as each interface has its own path.
STDMETHODIMP CPosPassThru::get_Duration(REFTIME* plength) {
    return Position([&](IMediaPosition* p) { return p->get_Duration(plength); });
}

STDMETHODIMP CPosPassThru::put_CurrentPosition(REFTIME llTime) {
    return Position([&](IMediaPosition* p) { return p->put_CurrentPosition(llTime); });
}

STDMETHODIMP CPosPassThru::get_CurrentPosition(REFTIME* pllTime) {
    return Position([&](IMediaPosition* p) { return p->get_CurrentPosition(pllTime); });
}

STDMETHODIMP CPosPassThru::get_StopTime(REFTIME* pllTime) {
    return Position([&](IMediaPosition* p) { return p->get_StopTime(pllTime); });
}

STDMETHODIMP CPosPassThru::put_StopTime(REFTIME llTime) {
    return Position([&](IMediaPosition* p) { return p->put_StopTime(llTime); });
}

STDMETHODIMP CPosPassThru::get_PrerollTime(REFTIME* pllTime) {
    return Position([&](IMediaPosition* p) { return p->get_PrerollTime(pllTime); });
}

STDMETHODIMP CPosPassThru::put_PrerollTime(REFTIME llTime) {
    return Position([&](IMediaPosition* p) { return p->put_PrerollTime(llTime); });
}

STDMETHODIMP CPosPassThru::put_Rate(double dRate) {
    return Position([&](IMediaPosition* p) { return p->put_Rate(dRate); });
}

STDMETHODIMP CPosPassThru::get_Rate(double* pdRate) {
    return Position([&](IMediaPosition* p) { return p->get_Rate(pdRate); });
}

STDMETHODIMP CPosPassThru::CanSeekForward(LONG* pCanSeekForward) {
    return Position([&](IMediaPosition* p) { return p->CanSeekForward(pCanSeekForward); });
}

STDMETHODIMP CPosPassThru::CanSeekBackward(LONG* pCanSeekBackward) {
    return Position([&](IMediaPosition* p) { return p->CanSeekBackward(pCanSeekBackward); });
}

// Gives a referenced type description of IMediaPosition. Callers must pass a valid ppti, since it
// is written unchecked.
HRESULT CPosPassThru::GetPositionTypeInfo(ITypeInfo** ppti) {
    *ppti = nullptr;
    // No lock is taken: the pointer changes once, from null to its final value, and stays until
    // the destructor.
    if (!m_pTypeInfo) {
        CInterfacePtr<ITypeLib> pTypeLib;
        HRESULT hr = LoadRegTypeLib(LIBID_QuartzTypeLib, 1, 0, LOCALE_SYSTEM_DEFAULT, &pTypeLib);
        if (FAILED(hr)) return hr;
        // A plain pointer, because its reference passes to m_pTypeInfo when the exchange succeeds.
        // If two threads load at once, the second finds a non-null value and releases its own.
        ITypeInfo* pti = nullptr;
        hr = pTypeLib->GetTypeInfoOfGuid(IID_IMediaPosition, &pti);
        if (FAILED(hr)) return hr;
        // Another thread may have got there first; keep one.
        if (InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&m_pTypeInfo), pti,
                                              nullptr) != nullptr)
            pti->Release();
    }
    *ppti = m_pTypeInfo;
    (*ppti)->AddRef();
    return S_OK;
}

STDMETHODIMP CPosPassThru::GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 1;
    return S_OK;
}

// GetTypeInfoCount reports 1, so 0 is the only valid index and 1 already gives DISP_E_BADINDEX.
STDMETHODIMP CPosPassThru::GetTypeInfo(UINT itinfo, LCID, ITypeInfo** pptinfo) {
    if (!pptinfo) return E_POINTER;
    *pptinfo = nullptr;
    if (itinfo != 0) return DISP_E_BADINDEX;
    return GetPositionTypeInfo(pptinfo);
}

STDMETHODIMP CPosPassThru::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                         DISPID* rgdispid) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    CInterfacePtr<ITypeInfo> pti;
    const HRESULT hr = GetPositionTypeInfo(&pti);
    if (FAILED(hr)) return hr;
    return pti->GetIDsOfNames(rgszNames, cNames, rgdispid);
}

STDMETHODIMP CPosPassThru::Invoke(DISPID dispidMember, REFIID riid, LCID, WORD wFlags,
                                  DISPPARAMS* pdispparams, VARIANT* pvarResult,
                                  EXCEPINFO* pexcepinfo, UINT* puArgErr) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    CInterfacePtr<ITypeInfo> pti;
    const HRESULT hr = GetPositionTypeInfo(&pti);
    if (FAILED(hr)) return hr;
    // The type description calls back through the vtable of the pointer given here, so it must be
    // the IMediaPosition one. Reading Duration thus ends in get_Duration, and from there goes
    // upstream.
    return pti->Invoke(static_cast<IMediaPosition*>(this), dispidMember, wFlags, pdispparams,
                       pvarResult, pexcepinfo, puArgErr);
}
