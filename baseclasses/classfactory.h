#pragma once
// The class object that DllGetClassObject hands out for one class-table entry.

#include <windows.h>
#include <unknwn.h>
#include "factorytemplate.h"
#include "unknown.h"

// Counts as a live object of the module while it exists, so that the module
// stays loaded as long as a client holds it.
class CClassFactory final : public IClassFactory, public CBaseObject {
public:
    explicit CClassFactory(const CFactoryTemplate* pTemplate);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

    // True while LockServer(TRUE) calls outnumber LockServer(FALSE) calls,
    // counted over all class objects of the module.
    static bool IsLocked();

private:
    ~CClassFactory() = default;

    const CFactoryTemplate* const m_pTemplate;
    volatile LONG m_cRef = 0;

    static volatile LONG s_cLocked;
};
