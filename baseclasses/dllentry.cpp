/*
 * Serves COM's requests by walking g_Templates: the entry whose CLSID matches gets a new
 * CClassFactory bound to it, and that factory later calls the entry's m_lpfnNew to make objects.
 * Unloading is decided from two module-wide counts, server locks and live objects. Process attach
 * and detach run each entry's optional init routine around all this.
 */
#include "dllentry.h"

#include <new>
#include <objbase.h>
#include "classfactory.h"
#include "factorytemplate.h"
#include "unknown.h"

HINSTANCE g_hInst = nullptr;

namespace {

void CallInitRoutines(BOOL bLoading) {
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate& entry = g_Templates[i];
        if (entry.m_lpfnInit) entry.m_lpfnInit(bLoading, entry.m_ClsID);
    }
}

}  // namespace

extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID) {
    switch (ulReason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(hInstance);
        g_hInst = hInstance;
        CallInitRoutines(TRUE);
        break;
    case DLL_PROCESS_DETACH:
        CallInitRoutines(FALSE);
        break;
    default:
        break;
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;

    for (int i = 0; i < g_cTemplates; ++i) {
        if (!g_Templates[i].IsClassID(rclsid)) continue;
        CClassFactory* pFactory = new (std::nothrow) CClassFactory(&g_Templates[i]);
        if (!pFactory) return E_OUTOFMEMORY;
        *ppv = static_cast<IClassFactory*>(pFactory);
        // The reference the factory was made with passes to the caller, hence no AddRef.
        return S_OK;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
    return CClassFactory::IsLocked() || CBaseObject::ObjectsActive() > 0 ? S_FALSE : S_OK;
}
