/*
 * Counts the module's live objects and supplies the reference counting behind aggregation. A
 * CUnknown starts at zero references, so its creator must take the first one; the
 * NonDelegatingRelease that brings the count back to zero deletes it.
 */
#include "unknown.h"

volatile LONG CBaseObject::s_cActiveObjects = 0;

CBaseObject::CBaseObject(LPCTSTR) { InterlockedIncrement(&s_cActiveObjects); }

CBaseObject::~CBaseObject() { InterlockedDecrement(&s_cActiveObjects); }

// Exchanging 0 for 0 changes nothing and serves as an atomic read.
LONG CBaseObject::ObjectsActive() { return InterlockedCompareExchange(&s_cActiveObjects, 0, 0); }

// The cast relies on INonDelegatingUnknown declaring its three methods in the order of IUnknown,
// so that the vtables match.
CUnknown::CUnknown(LPCTSTR name, LPUNKNOWN pUnkOuter)
    : CBaseObject(name),
      m_pUnknown(pUnkOuter ? pUnkOuter
                           : reinterpret_cast<LPUNKNOWN>(static_cast<INonDelegatingUnknown*>(this))) {}

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown) {
        // The inner IUnknown, never the outer object's.
        *ppv = static_cast<INonDelegatingUnknown*>(this);
        NonDelegatingAddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease() {
    const LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
        // Guard against a re-entrant release from inside the destructor.
        m_cRef = 1;
        // From 1, an AddRef and Release pair in the destructor gives 2 and then 1, not a second 0.
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = pUnk;
    pUnk->AddRef();
    return NOERROR;
}
