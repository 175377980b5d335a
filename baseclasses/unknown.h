#pragma once
// Aggregatable IUnknown support and the module's count of live objects.

#include <windows.h>
#include <unknwn.h>

// The inner IUnknown of an aggregatable object: calls through it never go to
// the outer object.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

// Every object the module makes counts here while it lives; DllCanUnloadNow
// reads the count.
class CBaseObject {
public:
    explicit CBaseObject(LPCTSTR name);
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    ~CBaseObject();

    static LONG ObjectsActive();

private:
    static volatile LONG s_cActiveObjects;
};

// IUnknown for objects that may be aggregated. Without an outer object the
// controlling IUnknown is the object's own non-delegating one.
class CUnknown : public INonDelegatingUnknown, public CBaseObject {
public:
    CUnknown(LPCTSTR name, LPUNKNOWN pUnkOuter);
    virtual ~CUnknown() = default;

    // The IUnknown that QueryInterface, AddRef and Release of every other
    // interface of the object are passed to.
    LPUNKNOWN GetOwner() const { return m_pUnknown; }

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

private:
    LPUNKNOWN const m_pUnknown;
    volatile LONG m_cRef = 0;
};

// Stores pUnk in *ppv and adds a reference to it; the reference goes to the
// controlling IUnknown of the interface's object.
HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv);

// Declares the delegating IUnknown methods of a class derived from CUnknown
// that also implements COM interfaces.
#define DECLARE_IUNKNOWN                                                         \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {              \
        return GetOwner()->QueryInterface(riid, ppv);                            \
    }                                                                            \
    STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }      \
    STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }
