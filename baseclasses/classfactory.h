#pragma once
// The class object that DllGetClassObject hands out for one class-table entry.

#include <windows.h>
#include <unknwn.h>
#include "factorytemplate.h"
#include "singleinterfaceobject.h"

// Made with one reference, for the caller. Counts as a live object of the
// module while it exists, so that the module stays loaded as long as a client
// holds it.
class CClassFactory final : public CSingleInterfaceObject<IClassFactory, IID_IClassFactory> {
public:
    explicit CClassFactory(const CFactoryTemplate* pTemplate);

    STDMETHODIMP CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

    // True while LockServer(TRUE) calls outnumber LockServer(FALSE) calls,
    // counted over all class objects of the module.
    static bool IsLocked();

private:
    ~CClassFactory() override = default;

    const CFactoryTemplate* const m_pTemplate;

    static volatile LONG s_cLocked;
};
