// Tavrin.ax loaded with LoadLibrary: its class object, the sinks it makes and
// when it may be unloaded.

#include <windows.h>
#include <gtest/gtest.h>
#include <strmif.h>
#include <uuids.h>

#include "modulefile.h"
#include "outerunknown.h"

namespace {

// {8A1B6D3E-2F47-4C59-9B0D-3E6F2A7C4D18}: served by nobody.
const CLSID kForeignClsid = {0x8a1b6d3e, 0x2f47, 0x4c59, {0x9b, 0x0d, 0x3e, 0x6f, 0x2a, 0x7c, 0x4d, 0x18}};

// Loads the module once for the whole suite and shares it between the tests. Since the module's
// counts carry over from one test to the next, each test must leave it unloadable, which is
// checked both before and after.
class ModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_pModule = new CLoadedModule(ModulePath()); }
    static void TearDownTestSuite() {
        delete s_pModule;
        s_pModule = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(s_pModule->Loaded()) << "cannot load the module or its exports";
        ASSERT_EQ(s_pModule->DllCanUnloadNow(), S_OK) << "an earlier test left an object alive";
    }
    void TearDown() override { EXPECT_EQ(s_pModule->DllCanUnloadNow(), S_OK); }

    // Returns the class object with one reference for the caller to release, or null after a
    // reported failure.
    IClassFactory* GetFactory() {
        IClassFactory* pFactory = nullptr;
        EXPECT_EQ(s_pModule->DllGetClassObject(kTavrinClsid, IID_IClassFactory,
                                               reinterpret_cast<void**>(&pFactory)),
                  S_OK);
        return pFactory;
    }

    static CLoadedModule* s_pModule;
};

CLoadedModule* ModuleTest::s_pModule = nullptr;

// Only the module's own class is served, and only through IUnknown or IClassFactory. The rows
// cover an unregistered class, a platform class that lives elsewhere, and interfaces the class
// object does not have.
TEST_F(ModuleTest, ServesOnlyItsClassThroughIClassFactory) {
    struct Case {
        const CLSID* clsid;
        const IID* riid;
        HRESULT expected;
    };
    const Case cases[] = {
        {&kTavrinClsid, &IID_IClassFactory, S_OK},
        {&kTavrinClsid, &IID_IUnknown, S_OK},
        {&kForeignClsid, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
        {&CLSID_FilterGraph, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
        {&kTavrinClsid, &IID_IBaseFilter, E_NOINTERFACE},
        {&kTavrinClsid, &IID_IClassFactory2, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        // A non-null dummy, so that the null check on failure shows the call cleared the pointer.
        void* pv = reinterpret_cast<void*>(1);
        EXPECT_EQ(s_pModule->DllGetClassObject(*c.clsid, *c.riid, &pv), c.expected);
        if (FAILED(c.expected)) {
            EXPECT_EQ(pv, nullptr);
            continue;
        }
        ASSERT_NE(pv, nullptr);
        EXPECT_EQ(s_pModule->DllCanUnloadNow(), S_FALSE) << "a live class object";
        EXPECT_EQ(static_cast<IUnknown*>(pv)->Release(), 0u);
        EXPECT_EQ(s_pModule->DllCanUnloadNow(), S_OK);
    }
}

// Creates a sink for each row, plain or aggregated. An aggregated sink may be requested only as
// IUnknown: the filter interfaces it does have are refused too, and a refused request must leave
// nothing alive in the module.
TEST_F(ModuleTest, CreateInstanceHandsOutOnlyWhatTheSinkHas) {
    struct Case {
        const char* what;
        bool aggregated;
        const IID* riid;
        HRESULT expected;
    };
    const Case cases[] = {
        {"IBaseFilter", false, &IID_IBaseFilter, S_OK},
        {"IFileSinkFilter", false, &IID_IFileSinkFilter, S_OK},
        {"IUnknown", false, &IID_IUnknown, S_OK},
        {"IPin, which the sink lacks", false, &IID_IPin, E_NOINTERFACE},
        {"aggregated, IUnknown", true, &IID_IUnknown, S_OK},
        {"aggregated, IFileSinkFilter", true, &IID_IFileSinkFilter, E_NOINTERFACE},
        {"aggregated, IBaseFilter", true, &IID_IBaseFilter, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IClassFactory* pFactory = GetFactory();
        ASSERT_NE(pFactory, nullptr);
        // Declared before the sink is created and alive until the end of the pass, because an
        // aggregated sink calls into it.
        COuterUnknown outer;
        void* pv = reinterpret_cast<void*>(1);
        EXPECT_EQ(pFactory->CreateInstance(c.aggregated ? &outer : nullptr, *c.riid, &pv), c.expected);
        // Released before the checks, so that DllCanUnloadNow below answers for the sink alone.
        pFactory->Release();
        if (FAILED(c.expected)) {
            EXPECT_EQ(pv, nullptr);
            EXPECT_EQ(s_pModule->DllCanUnloadNow(), S_OK) << "no sink stays alive";
            continue;
        }
        ASSERT_NE(pv, nullptr);
        IUnknown* pUnk = static_cast<IUnknown*>(pv);
        EXPECT_EQ(s_pModule->DllCanUnloadNow(), S_FALSE) << "a live sink";
        if (c.aggregated) {
            // The sink's interfaces count their references on the outer object.
            IFileSinkFilter* pSink = nullptr;
            ASSERT_EQ(pUnk->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&pSink)), S_OK);
            // The outer object starts at 1 and the sink's interface adds one to it; the Release
            // brings it back, as the last check of the pass confirms.
            EXPECT_EQ(outer.References(), 2);
            pSink->Release();
        }
        // This is the sink's own IUnknown, so its count is separate from the outer object's and
        // reaches 0 here.
        EXPECT_EQ(pUnk->Release(), 0u) << "handed out with exactly one reference";
        EXPECT_EQ(outer.References(), 1);
    }
    IClassFactory* pFactory = GetFactory();
    ASSERT_NE(pFactory, nullptr);
    EXPECT_EQ(pFactory->CreateInstance(nullptr, IID_IBaseFilter, nullptr), E_POINTER);
    pFactory->Release();
}

// Checks the created object from the outside as a filter graph would see it: its class id, its
// file sink interface and its single input pin.
TEST_F(ModuleTest, TheSinkIsTheFilterOfTheClass) {
    IClassFactory* pFactory = GetFactory();
    ASSERT_NE(pFactory, nullptr);
    IBaseFilter* pFilter = nullptr;
    ASSERT_EQ(pFactory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&pFilter)), S_OK);
    pFactory->Release();

    CLSID clsid = CLSID_NULL;
    EXPECT_EQ(pFilter->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, kTavrinClsid);
    IFileSinkFilter* pSink = nullptr;
    EXPECT_EQ(pFilter->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&pSink)), S_OK);
    if (pSink) pSink->Release();

    // One pin, the input "Input".
    IEnumPins* pEnum = nullptr;
    ASSERT_EQ(pFilter->EnumPins(&pEnum), S_OK);
    IPin* pins[2] = {};
    ULONG fetched = 0;
    // Two pins are requested but one exists, so Next returns S_FALSE and reports 1 fetched. Asking
    // for more than expected is what proves there is no second pin.
    EXPECT_EQ(pEnum->Next(2, pins, &fetched), S_FALSE);
    pEnum->Release();
    ASSERT_EQ(fetched, 1u);
    PIN_INFO info = {};
    EXPECT_EQ(pins[0]->QueryPinInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"Input");
    EXPECT_EQ(info.dir, PINDIR_INPUT);
    // QueryPinInfo returns the owning filter with a reference added, which the caller must
    // release.
    if (info.pFilter) info.pFilter->Release();
    pins[0]->Release();

    EXPECT_EQ(s_pModule->DllCanUnloadNow(), S_FALSE);
    // Reaches 0 only if the pin, the enumerator and the queried interfaces have all given back
    // what they held on the filter.
    EXPECT_EQ(pFilter->Release(), 0u);
}

// Locks belong to the module and outlive the class object that took them. Two are taken and the
// first factory is released; later factories undo them one at a time, so the lock count goes 2, 1,
// 0.
TEST_F(ModuleTest, LockServerHoldsTheModuleUntilUnlocked) {
    IClassFactory* pFactory = GetFactory();
    ASSERT_NE(pFactory, nullptr);
    EXPECT_EQ(pFactory->LockServer(TRUE), S_OK);
    EXPECT_EQ(pFactory->LockServer(TRUE), S_OK);
    pFactory->Release();
    EXPECT_EQ(s_pModule->DllCanUnloadNow(), S_FALSE);

    pFactory = GetFactory();
    ASSERT_NE(pFactory, nullptr);
    EXPECT_EQ(pFactory->LockServer(FALSE), S_OK);
    pFactory->Release();
    EXPECT_EQ(s_pModule->DllCanUnloadNow(), S_FALSE) << "one lock is left";

    pFactory = GetFactory();
    ASSERT_NE(pFactory, nullptr);
    EXPECT_EQ(pFactory->LockServer(FALSE), S_OK);
    // No lock is left here, so the refusal comes from the class object itself. After the Release
    // below, TearDown checks that the module can be unloaded.
    EXPECT_EQ(s_pModule->DllCanUnloadNow(), S_FALSE) << "the class object still lives";
    pFactory->Release();
}

}  // namespace
