#pragma once
// A minimal outer object for aggregation tests: counts the references that
// reach it and answers only IID_IUnknown itself.

#include <windows.h>
#include <unknwn.h>

class COuterUnknown : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_cRef)); }

    LONG References() const { return m_cRef; }

private:
    volatile LONG m_cRef = 1;
};
