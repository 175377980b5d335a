#pragma once
// The class table the library tests serve through the base class library's
// entry points, and the knobs and records its factory routines use.

#include <windows.h>
#include <ocidl.h>
#include <vector>

#include "factorytemplate.h"
#include "unknown.h"

// {BF7BA31A-974E-42A6-A0F5-2169692E7F36}: a plain object with IPersist.
extern const CLSID CLSID_TestObject;
// {6AC326E0-021F-400C-9538-B42BFCC59D3B}: its factory routine does what
// g_CreateMode says.
extern const CLSID CLSID_TestConfigurable;
// {13B6B9CF-3B76-4E41-8600-700859318B69}: has an initialisation routine.
extern const CLSID CLSID_TestWithInit;
// {C73DF87C-5D77-46AE-B50F-999B1180B056}, {5F79EBC5-8D74-4C33-836A-D6E2C848F363}:
// the two filters, in table order.
extern const CLSID CLSID_TestFilterA;
extern const CLSID CLSID_TestFilterB;
// {DEF7EFFF-30A9-4429-8551-23F9B7AD72C3}: in no table.
extern const CLSID CLSID_TestForeign;

extern const AMOVIESETUP_FILTER g_TestFilterA;
extern const AMOVIESETUP_FILTER g_TestFilterB;

// What the configurable factory routine does.
enum class CreateMode {
    Succeed,              // an object, S_OK
    NullWithSuccess,      // no object, *phr left at S_OK
    NullWithFailure,      // no object, *phr = E_ACCESSDENIED
    ObjectWithFailure,    // an object, *phr = VFW_E_WRONG_STATE
};
extern CreateMode g_CreateMode;

// Calls of the factory routines since the last reset, with the code *phr held
// on entry, and the objects destroyed since then.
struct CreateCall {
    LPUNKNOWN pUnkOuter;
    HRESULT hrOnEntry;
};
extern std::vector<CreateCall> g_CreateCalls;
extern LONG g_ObjectsDestroyed;

// Calls of the initialisation routine.
struct InitCall {
    BOOL bLoading;
    CLSID clsid;
};
extern std::vector<InitCall> g_InitCalls;

void ResetTestRecords();

// The object the test classes make: a CUnknown with IPersist.
class CTestObject : public CUnknown, public IPersist {
public:
    CTestObject(LPUNKNOWN pUnkOuter, const CLSID& clsid);
    ~CTestObject() override;

    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP GetClassID(CLSID* pClassID) override;

private:
    const CLSID m_clsid;
};
