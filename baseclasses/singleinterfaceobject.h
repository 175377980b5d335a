#pragma once
// IUnknown of a small object that offers one interface and is never
// aggregated: the enumerators and the class object.

#include <windows.h>
#include <unknwn.h>
#include "unknown.h"

// Made with one reference, for the creator; the last Release deletes it.
// Counts as a live object of the module while it exists.
template <class Interface, REFIID InterfaceId>
class CSingleInterfaceObject : public Interface, public CBaseObject {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == InterfaceId) {
            *ppv = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG count = InterlockedDecrement(&m_cRef);
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }

protected:
    explicit CSingleInterfaceObject(LPCTSTR name) : CBaseObject(name) {}
    virtual ~CSingleInterfaceObject() = default;

private:
    volatile LONG m_cRef = 1;
};
