/*
 * Provides the class table that the registration code walks, with factory functions that leave
 * records for the tests to read. A factory call is logged in g_CreateCalls and then normally makes
 * a CTestObject, whose destructor counts in g_ObjectsDestroyed. g_CreateMode makes the
 * configurable class return failures or contradictory results instead. The records are globals
 * that outlive a test, so ResetTestRecords has to run before a test that counts them.
 */
#include "testclasses.h"

#include <new>
#include <strmif.h>
#include <uuids.h>
#include <vfwmsgs.h>

const CLSID CLSID_TestObject = {0xbf7ba31a, 0x974e, 0x42a6, {0xa0, 0xf5, 0x21, 0x69, 0x69, 0x2e, 0x7f, 0x36}};
const CLSID CLSID_TestConfigurable = {0x6ac326e0, 0x021f, 0x400c, {0x95, 0x38, 0xb4, 0x2b, 0xfc, 0xc5, 0x9d, 0x3b}};
const CLSID CLSID_TestWithInit = {0x13b6b9cf, 0x3b76, 0x4e41, {0x86, 0x00, 0x70, 0x08, 0x59, 0x31, 0x8b, 0x69}};
const CLSID CLSID_TestFilterA = {0xc73df87c, 0x5d77, 0x46ae, {0xb5, 0x0f, 0x99, 0x9b, 0x11, 0x80, 0xb0, 0x56}};
const CLSID CLSID_TestFilterB = {0x5f79ebc5, 0x8d74, 0x4c33, {0x83, 0x6a, 0xd6, 0xe2, 0xc8, 0x48, 0xf3, 0x63}};
// Has no entry in g_Templates, so the table offers no class for it.
const CLSID CLSID_TestForeign = {0xdef7efff, 0x30a9, 0x4429, {0x85, 0x51, 0x23, 0xf9, 0xb7, 0xad, 0x72, 0xc3}};

CreateMode g_CreateMode = CreateMode::Succeed;
std::vector<CreateCall> g_CreateCalls;
LONG g_ObjectsDestroyed = 0;
std::vector<InitCall> g_InitCalls;

void ResetTestRecords() {
    g_CreateMode = CreateMode::Succeed;
    g_CreateCalls.clear();
    g_ObjectsDestroyed = 0;
    g_InitCalls.clear();
}

CTestObject::CTestObject(LPUNKNOWN pUnkOuter, const CLSID& clsid)
    : CUnknown(TEXT("test object"), pUnkOuter), m_clsid(clsid) {}

CTestObject::~CTestObject() { ++g_ObjectsDestroyed; }

// Adds IPersist to what CUnknown answers; other interface ids go to the base class.
STDMETHODIMP CTestObject::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IPersist) return GetInterface(static_cast<IPersist*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CTestObject::GetClassID(CLSID* pClassID) {
    if (!pClassID) return E_POINTER;
    *pClassID = m_clsid;
    return S_OK;
}

namespace {

CUnknown* WINAPI CreateTestObject(LPUNKNOWN pUnkOuter, HRESULT* phr) {
    // The incoming *phr is recorded before anything can change it.
    g_CreateCalls.push_back({pUnkOuter, *phr});
    return new (std::nothrow) CTestObject(pUnkOuter, CLSID_TestObject);
}

CUnknown* WINAPI CreateConfigurable(LPUNKNOWN pUnkOuter, HRESULT* phr) {
    g_CreateCalls.push_back({pUnkOuter, *phr});
    switch (g_CreateMode) {
    case CreateMode::Succeed:
        break;
    case CreateMode::NullWithSuccess:
        // Leaves *phr as the caller set it, so a null object comes without a failure code.
        return nullptr;
    case CreateMode::NullWithFailure:
        *phr = E_ACCESSDENIED;
        return nullptr;
    case CreateMode::ObjectWithFailure:
        *phr = VFW_E_WRONG_STATE;
        // Goes on to create the object, so the caller gets both an object and a failure code.
        break;
    }
    return new (std::nothrow) CTestObject(pUnkOuter, CLSID_TestConfigurable);
}

void WINAPI InitTestClass(BOOL bLoading, const CLSID* pClsid) {
    // Stores the CLSID by value, so the record does not depend on the caller's pointer.
    g_InitCalls.push_back({bLoading, *pClsid});
}

const AMOVIESETUP_MEDIATYPE kTypesA1[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
};
const AMOVIESETUP_MEDIATYPE kTypesA2[] = {
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM},
};
// The four flags are rendered, output, zero and many. Pin Out names no connection, which covers
// the null case.
const AMOVIESETUP_PIN kPinsA[] = {
    {const_cast<LPWSTR>(L"In"), TRUE, FALSE, FALSE, TRUE, &CLSID_NULL, L"Out", 2, kTypesA1},
    {const_cast<LPWSTR>(L"Out"), FALSE, TRUE, TRUE, FALSE, nullptr, nullptr, 1, kTypesA2},
};
const AMOVIESETUP_PIN kPinsB[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 1, kTypesA2},
};

}  // namespace

const AMOVIESETUP_FILTER g_TestFilterA = {&CLSID_TestFilterA, L"Test filter A", MERIT_NORMAL, 2, kPinsA};
const AMOVIESETUP_FILTER g_TestFilterB = {&CLSID_TestFilterB, L"Test filter B", MERIT_DO_NOT_USE, 1, kPinsB};

// The order matters: class entries and mapper calls follow it, and the tests expect filter A
// before filter B and the test object first. The last field is the filter data; null means that
// the mapper is not called for that class.
CFactoryTemplate g_Templates[] = {
    {L"Test object", &CLSID_TestObject, CreateTestObject, nullptr, nullptr},
    {L"Test configurable", &CLSID_TestConfigurable, CreateConfigurable, nullptr, nullptr},
    {L"Test filter A", &CLSID_TestFilterA, CreateTestObject, nullptr, &g_TestFilterA},
    {L"Test with init", &CLSID_TestWithInit, CreateTestObject, InitTestClass, nullptr},
    {L"Test filter B", &CLSID_TestFilterB, CreateTestObject, nullptr, &g_TestFilterB},
};

int g_cTemplates = ARRAYSIZE(g_Templates);
