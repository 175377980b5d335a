/*
 * Tests the reference counting and interface lookup of CUnknown, alone and aggregated. CInner is
 * the object under test and COuter a minimal aggregating owner that keeps its own count. The two
 * cases differ in where AddRef, Release and QueryInterface on IPersist end up: at the object
 * itself or at the outer one. Both compare the number of live CBaseObjects before and after, so a
 * leaked object shows.
 */
#include <gtest/gtest.h>

#include <unknown.h>

#include <strmif.h>

namespace {

// An inner object with one interface of its own.
class CInner : public CUnknown, public IPersist {
public:
    explicit CInner(LPUNKNOWN pOuter) : CUnknown(TEXT("inner"), pOuter) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IPersist) return GetInterface(static_cast<IPersist*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP GetClassID(CLSID* pClsID) override {
        *pClsID = CLSID_NULL;
        return S_OK;
    }
};

// An outer object that aggregates a CInner and answers IPersist through it.
class COuter : public IUnknown {
public:
    // Holds the inner object through its non-delegating IUnknown.
    COuter() : m_pInner(new CInner(this)) { m_pInner->NonDelegatingAddRef(); }
    // Drops the reference the constructor took, the last one once a test has balanced its own,
    // which deletes the inner object.
    ~COuter() { m_pInner->NonDelegatingRelease(); }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        // The delegating query would come straight back to this method. The reference for the
        // returned IPersist still lands on the outer count.
        if (riid == IID_IPersist) return m_pInner->NonDelegatingQueryInterface(riid, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
    // Nothing is deleted at zero, because the test keeps this object on the stack.
    STDMETHODIMP_(ULONG) Release() override { return --m_cRef; }

    ULONG m_cRef = 1;
    CInner* const m_pInner;
};

TEST(UnknownTest, StandaloneObjectCountsAndDeletesItself) {
    const LONG start = CBaseObject::ObjectsActive();
    auto* pInner = new CInner(nullptr);
    EXPECT_EQ(CBaseObject::ObjectsActive(), start + 1);
    // Without an outer object the owner is the object's own non-delegating interface, viewed as an
    // IUnknown.
    EXPECT_EQ(pInner->GetOwner(),
              reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(pInner)));

    IPersist* pPersist = nullptr;
    ASSERT_EQ(pInner->GetOwner()->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&pPersist)),
              S_OK);
    EXPECT_EQ(pPersist, static_cast<IPersist*>(pInner));
    // The query took the first reference, so this one makes 2.
    EXPECT_EQ(pPersist->AddRef(), 2u);
    EXPECT_EQ(pPersist->Release(), 1u);

    // A start value other than null shows that a failed query clears the pointer.
    void* pOther = reinterpret_cast<void*>(1);
    EXPECT_EQ(pPersist->QueryInterface(IID_IPin, &pOther), E_NOINTERFACE);
    EXPECT_EQ(pOther, nullptr);
    EXPECT_EQ(pPersist->QueryInterface(IID_IPersist, nullptr), E_POINTER);

    EXPECT_EQ(pPersist->Release(), 0u);
    EXPECT_EQ(CBaseObject::ObjectsActive(), start);
}

TEST(UnknownTest, AggregatedObjectDelegatesToItsOuterObject) {
    const LONG start = CBaseObject::ObjectsActive();
    {
        COuter outer;
        EXPECT_EQ(CBaseObject::ObjectsActive(), start + 1);

        IPersist* pPersist = nullptr;
        ASSERT_EQ(outer.QueryInterface(IID_IPersist, reinterpret_cast<void**>(&pPersist)), S_OK);
        EXPECT_EQ(outer.m_cRef, 2u);
        pPersist->AddRef();
        EXPECT_EQ(outer.m_cRef, 3u);

        // IUnknown through any interface is the outer object's.
        IUnknown* pUnk = nullptr;
        ASSERT_EQ(pPersist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnk)), S_OK);
        EXPECT_EQ(pUnk, static_cast<IUnknown*>(&outer));
        // Gives back the query's reference, taking the outer count from 4 to 3.
        pUnk->Release();

        // The inner IUnknown stays the inner object's own.
        void* pInnerUnk = nullptr;
        ASSERT_EQ(outer.m_pInner->NonDelegatingQueryInterface(IID_IUnknown, &pInnerUnk), S_OK);
        EXPECT_EQ(pInnerUnk, static_cast<INonDelegatingUnknown*>(outer.m_pInner));
        EXPECT_EQ(outer.m_cRef, 3u);
        // The query raised the inner count to 2; the 1 left is COuter's own.
        EXPECT_EQ(outer.m_pInner->NonDelegatingRelease(), 1u);

        pPersist->Release();
        pPersist->Release();
        EXPECT_EQ(outer.m_cRef, 1u);
    }
    // Counted after the block, since the inner object goes with outer.
    EXPECT_EQ(CBaseObject::ObjectsActive(), start);
}

}  // namespace
