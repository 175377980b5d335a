// DllEntryPoint, DllGetClassObject, the class object and DllCanUnloadNow of
// the base class library, serving the test's own class table.

#include <windows.h>
#include <gtest/gtest.h>
#include <ocidl.h>
#include <vfwmsgs.h>

#include "classfactory.h"
#include "dllentry.h"
#include "failingnew.h"
#include "outerunknown.h"
#include "testclasses.h"
#include "unknown.h"

namespace {

// Something that is not IUnknown, IClassFactory or IPersist.
const IID& kLackingIid = IID_IStream;

// Brackets each test with the same two checks: the live object count returns to its starting value
// and the library reports that it may be unloaded. A test that forgets a Release or leaves a
// server lock therefore fails in its own TearDown.
class EntryPointsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTestRecords();
        ASSERT_EQ(DllCanUnloadNow(), S_OK) << "an earlier test left objects alive";
        m_liveAtStart = CBaseObject::ObjectsActive();
    }
    void TearDown() override {
        EXPECT_EQ(CBaseObject::ObjectsActive(), m_liveAtStart);
        EXPECT_EQ(DllCanUnloadNow(), S_OK);
    }

    // The caller owns the one reference returned. A failed call is reported but does not stop the
    // test, so callers assert that the pointer is not null before using it.
    IClassFactory* GetFactory(REFCLSID clsid) {
        IClassFactory* pFactory = nullptr;
        EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&pFactory)), S_OK);
        return pFactory;
    }

    LONG m_liveAtStart = 0;
};

// Runs each pair of class and interface through DllGetClassObject and checks the code, the out
// pointer and the live count. A successful row raises the count by one until its Release, which
// makes the library refuse unloading in between.
TEST_F(EntryPointsTest, DllGetClassObjectAnswersByClassAndInterface) {
    struct Case {
        const CLSID* clsid;
        const IID* riid;
        HRESULT expected;
    };
    const Case cases[] = {
        {&CLSID_TestObject, &IID_IClassFactory, S_OK},
        {&CLSID_TestObject, &IID_IUnknown, S_OK},
        {&CLSID_TestFilterB, &IID_IClassFactory, S_OK},  // the last entry
        {&CLSID_TestForeign, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
        {&CLSID_TestObject, &IID_IPersist, E_NOINTERFACE},
        {&CLSID_TestForeign, &IID_IPersist, E_NOINTERFACE},  // the interface is checked first
    };
    for (const Case& c : cases) {
        // The out pointer starts as a non-null dummy, so the null check on failing rows proves
        // that the call itself cleared it.
        void* pv = reinterpret_cast<void*>(1);
        EXPECT_EQ(DllGetClassObject(*c.clsid, *c.riid, &pv), c.expected);
        if (SUCCEEDED(c.expected)) {
            ASSERT_NE(pv, nullptr);
            EXPECT_EQ(CBaseObject::ObjectsActive(), m_liveAtStart + 1) << "the class object counts as live";
            EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
            EXPECT_EQ(static_cast<IUnknown*>(pv)->Release(), 0u) << "handed out with exactly one reference";
        } else {
            EXPECT_EQ(pv, nullptr);
        }
        EXPECT_EQ(CBaseObject::ObjectsActive(), m_liveAtStart);
    }
    EXPECT_EQ(DllGetClassObject(CLSID_TestObject, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_TRUE(g_CreateCalls.empty()) << "getting a class object makes no object";
}

TEST_F(EntryPointsTest, DllGetClassObjectReportsAFailedAllocation) {
    void* pv = reinterpret_cast<void*>(1);
    FailNextNothrowAllocations(1);
    EXPECT_EQ(DllGetClassObject(CLSID_TestObject, IID_IClassFactory, &pv), E_OUTOFMEMORY);
    // Disarms the hook, so a failure that was not used up cannot reach a later allocation.
    FailNextNothrowAllocations(0);
    EXPECT_EQ(pv, nullptr);
}

TEST_F(EntryPointsTest, ClassObjectQueryInterface) {
    IClassFactory* pFactory = GetFactory(CLSID_TestObject);
    ASSERT_NE(pFactory, nullptr);
    // The factory already holds one reference. A successful query makes it two, so the Release
    // below returns 1 and leaves the factory alive for the next pass.
    for (const IID* riid : {&IID_IUnknown, &IID_IClassFactory}) {
        void* pv = nullptr;
        EXPECT_EQ(pFactory->QueryInterface(*riid, &pv), S_OK);
        EXPECT_EQ(pv, static_cast<void*>(pFactory));
        EXPECT_EQ(pFactory->Release(), 1u) << "the query added one reference";
    }
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(pFactory->QueryInterface(IID_IPersist, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(pFactory->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(pFactory->AddRef(), 2u);
    EXPECT_EQ(pFactory->Release(), 1u);
    EXPECT_EQ(pFactory->Release(), 0u);
}

// Drives the class object through the outcomes a factory routine can produce. The mode tells the
// routine whether to return an object and which code to leave, and the row gives what
// CreateInstance must make of it. An object that lacks the interface, or comes with a failure
// code, must be destroyed before the call returns.
TEST_F(EntryPointsTest, CreateInstanceFollowsTheFactoryRoutine) {
    struct Case {
        const char* what;
        CreateMode mode;
        bool aggregated;
        const IID* riid;
        HRESULT expected;
        // Zero means the request is refused before the routine runs, as for an aggregated object
        // asked for anything but IUnknown.
        size_t routineCalls;
        // Objects already destroyed when CreateInstance returns, before the test releases
        // anything.
        LONG destroyedAtOnce;
    };
    const Case cases[] = {
        {"plain, own interface", CreateMode::Succeed, false, &IID_IPersist, S_OK, 1, 0},
        {"plain, IUnknown", CreateMode::Succeed, false, &IID_IUnknown, S_OK, 1, 0},
        {"aggregated, IUnknown", CreateMode::Succeed, true, &IID_IUnknown, S_OK, 1, 0},
        {"aggregated, other interface", CreateMode::Succeed, true, &IID_IPersist, E_NOINTERFACE, 0, 0},
        {"interface the object lacks", CreateMode::Succeed, false, &kLackingIid, E_NOINTERFACE, 1, 1},
        {"no object, no code", CreateMode::NullWithSuccess, false, &IID_IUnknown, E_OUTOFMEMORY, 1, 0},
        {"no object, failure", CreateMode::NullWithFailure, false, &IID_IUnknown, E_ACCESSDENIED, 1, 0},
        {"object with failure", CreateMode::ObjectWithFailure, false, &IID_IUnknown, VFW_E_WRONG_STATE, 1, 1},
    };
    IClassFactory* pFactory = GetFactory(CLSID_TestConfigurable);
    ASSERT_NE(pFactory, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The records are cleared for each row, so the call and destruction counts below belong to
        // that row alone.
        ResetTestRecords();
        g_CreateMode = c.mode;
        COuterUnknown outer;
        IUnknown* pOuter = c.aggregated ? &outer : nullptr;
        // Taken while the class object is alive, so it is part of the baseline and only the new
        // object can raise the count.
        const LONG liveBefore = CBaseObject::ObjectsActive();

        void* pv = reinterpret_cast<void*>(1);
        EXPECT_EQ(pFactory->CreateInstance(pOuter, *c.riid, &pv), c.expected);
        // Has to stop the test on a mismatch, because element 0 is read next.
        ASSERT_EQ(g_CreateCalls.size(), c.routineCalls);
        if (c.routineCalls) {
            EXPECT_EQ(g_CreateCalls[0].pUnkOuter, pOuter);
            // The routine finds S_OK on entry. If it returns no object and leaves that code alone,
            // CreateInstance reports E_OUTOFMEMORY; a failure code it sets is passed on.
            EXPECT_EQ(g_CreateCalls[0].hrOnEntry, S_OK);
        }
        EXPECT_EQ(g_ObjectsDestroyed, c.destroyedAtOnce);
        if (FAILED(c.expected)) {
            EXPECT_EQ(pv, nullptr);
            EXPECT_EQ(CBaseObject::ObjectsActive(), liveBefore) << "nothing stays alive";
            continue;
        }

        ASSERT_NE(pv, nullptr);
        EXPECT_EQ(CBaseObject::ObjectsActive(), liveBefore + 1);
        IUnknown* pUnk = static_cast<IUnknown*>(pv);
        if (c.aggregated) {
            // The outer object got the inner IUnknown: queries through it
            // reach the object, references of its other interfaces the outer.
            IPersist* pPersist = nullptr;
            ASSERT_EQ(pUnk->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&pPersist)), S_OK);
            EXPECT_EQ(outer.References(), 2);
            pPersist->Release();
            EXPECT_EQ(outer.References(), 1);
        }
        // In the aggregated rows this is the inner IUnknown, which keeps its own count. Releasing
        // it destroys the object without touching the outer count, which stays at 1.
        EXPECT_EQ(pUnk->Release(), 0u) << "handed out with exactly one reference";
        EXPECT_EQ(g_ObjectsDestroyed, 1);
        EXPECT_EQ(outer.References(), 1);
    }
    ResetTestRecords();
    // A null out pointer is rejected before the routine is called, so no object is made that
    // nobody could release.
    EXPECT_EQ(pFactory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
    EXPECT_TRUE(g_CreateCalls.empty());
    pFactory->Release();
}

// Checks the two things that keep the library loaded, live objects and server locks, each on its
// own.
TEST_F(EntryPointsTest, DllCanUnloadNowWhileObjectsLiveOrServerLocked) {
    IClassFactory* pFactory = GetFactory(CLSID_TestObject);
    ASSERT_NE(pFactory, nullptr);
    IPersist* pPersist = nullptr;
    ASSERT_EQ(pFactory->CreateInstance(nullptr, IID_IPersist, reinterpret_cast<void**>(&pPersist)), S_OK);
    // With the class object gone, the created object is the only thing left that can hold the
    // library.
    pFactory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "an object lives without its class object";
    pPersist->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    // The lock count is the module's, not the class object's.
    pFactory = GetFactory(CLSID_TestObject);
    IClassFactory* pOther = GetFactory(CLSID_TestFilterA);
    ASSERT_NE(pFactory, nullptr);
    ASSERT_NE(pOther, nullptr);
    // Two locks are taken through one class object and undone through others: the count goes 2, 1,
    // 0, and unloading is allowed only at 0.
    EXPECT_EQ(pFactory->LockServer(TRUE), S_OK);
    EXPECT_EQ(pFactory->LockServer(TRUE), S_OK);
    pFactory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(pOther->LockServer(FALSE), S_OK);
    pOther->Release();
    // The object count is back at its start, so the refusal on the next line can come only from
    // the remaining lock.
    EXPECT_EQ(CBaseObject::ObjectsActive(), m_liveAtStart);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "one lock is still held";
    pOther = GetFactory(CLSID_TestFilterA);
    ASSERT_NE(pOther, nullptr);
    EXPECT_EQ(pOther->LockServer(FALSE), S_OK);
    pOther->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// Calls the entry point directly with each reason the loader would pass. Process attach and detach
// must each call the one init routine in the class table, with bLoading true and then false, while
// the thread reasons must call none.
TEST_F(EntryPointsTest, DllEntryPointCallsTheInitRoutines) {
    const HINSTANCE hInstance = GetModuleHandle(nullptr);
    EXPECT_TRUE(DllEntryPoint(hInstance, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(g_hInst, hInstance);
    ASSERT_EQ(g_InitCalls.size(), 1u) << "only the entry with a routine";
    EXPECT_TRUE(g_InitCalls[0].bLoading);
    EXPECT_EQ(g_InitCalls[0].clsid, CLSID_TestWithInit);

    // Cleared so that the checks below see only the calls made after this point.
    g_InitCalls.clear();
    EXPECT_TRUE(DllEntryPoint(hInstance, DLL_THREAD_ATTACH, nullptr));
    EXPECT_TRUE(DllEntryPoint(hInstance, DLL_THREAD_DETACH, nullptr));
    EXPECT_TRUE(g_InitCalls.empty());

    EXPECT_TRUE(DllEntryPoint(hInstance, DLL_PROCESS_DETACH, nullptr));
    ASSERT_EQ(g_InitCalls.size(), 1u);
    EXPECT_FALSE(g_InitCalls[0].bLoading);
    EXPECT_EQ(g_InitCalls[0].clsid, CLSID_TestWithInit);
    EXPECT_TRUE(g_CreateCalls.empty());
}

}  // namespace
