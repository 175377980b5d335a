#include "classfactory.h"

volatile LONG CClassFactory::s_cLocked = 0;

CClassFactory::CClassFactory(const CFactoryTemplate* pTemplate)
    : CSingleInterfaceObject(nullptr), m_pTemplate(pTemplate) {}

STDMETHODIMP CClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;

    // An aggregated object hands only its inner IUnknown to the outer object.
    if (pUnkOuter && riid != IID_IUnknown) return E_NOINTERFACE;

    HRESULT hr = S_OK;
    CUnknown* pObject = m_pTemplate->m_lpfnNew(pUnkOuter, &hr);
    if (!pObject) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete pObject;
        return hr;
    }

    // The object starts at a count of zero: hold it across the query so that
    // a failed query destroys it and a successful one leaves one reference.
    pObject->NonDelegatingAddRef();
    hr = pObject->NonDelegatingQueryInterface(riid, ppv);
    pObject->NonDelegatingRelease();
    return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL fLock) {
    if (fLock)
        InterlockedIncrement(&s_cLocked);
    else
        InterlockedDecrement(&s_cLocked);
    return S_OK;
}

bool CClassFactory::IsLocked() { return InterlockedCompareExchange(&s_cLocked, 0, 0) > 0; }
