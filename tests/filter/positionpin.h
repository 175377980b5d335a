/*
 * Plays the upstream end of a connection with very little behaviour: it reports the output
 * direction, hands out its pin and position interfaces, and counts references without ever freeing
 * itself. Position calls store and return one public field, the duration is a fixed 42.5, and the
 * remaining pin, dispatch and position methods answer E_NOTIMPL. Its owner can read the stored
 * position and the reference count directly, without going through COM.
 */
#pragma once
// An upstream output pin of our own, for connecting to the sink's pin with
// ReceiveConnection alone: it answers IMediaPosition, which the test source
// lacks, and never calls NotifyAllocator. It lives on the test's stack.

#include <windows.h>
#include <strmif.h>
#include <control.h>

class CPositionPin : public IPin, public IMediaPosition {
public:
    // Shared by put_CurrentPosition and get_CurrentPosition without conversion or range check, so
    // a value set here directly is what the interface returns.
    REFTIME m_position = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // Both bases lead to IUnknown, so a direct cast to it would be ambiguous. Answering
        // through IPin each time gives callers the single IUnknown pointer that COM identity
        // requires.
        if (riid == IID_IUnknown || riid == IID_IPin) {
            *ppv = static_cast<IPin*>(this);
        } else if (riid == IID_IMediaPosition || riid == IID_IDispatch) {
            *ppv = static_cast<IMediaPosition*>(this);
        } else {
            *ppv = nullptr;
            // Leaves before AddRef, so a refused query does not change the count.
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_ref); }
    // Reaching zero deletes nothing, because the storage belongs to the enclosing scope. Whoever
    // holds a reference has to release it before that scope ends.
    STDMETHODIMP_(ULONG) Release() override { return InterlockedDecrement(&m_ref); }
    LONG References() const { return m_ref; }

    STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override {
        *pPinDir = PINDIR_OUTPUT;
        return S_OK;
    }
    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect() override { return E_NOTIMPL; }
    STDMETHODIMP ConnectedTo(IPin**) override { return E_NOTIMPL; }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryId(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override { return E_NOTIMPL; }
    STDMETHODIMP BeginFlush() override { return E_NOTIMPL; }
    STDMETHODIMP EndFlush() override { return E_NOTIMPL; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_NOTIMPL; }

    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP get_Duration(REFTIME* plength) override {
        *plength = 42.5;
        return S_OK;
    }
    STDMETHODIMP put_CurrentPosition(REFTIME llTime) override {
        m_position = llTime;
        return S_OK;
    }
    STDMETHODIMP get_CurrentPosition(REFTIME* pllTime) override {
        *pllTime = m_position;
        return S_OK;
    }
    STDMETHODIMP get_StopTime(REFTIME*) override { return E_NOTIMPL; }
    STDMETHODIMP put_StopTime(REFTIME) override { return E_NOTIMPL; }
    STDMETHODIMP get_PrerollTime(REFTIME*) override { return E_NOTIMPL; }
    STDMETHODIMP put_PrerollTime(REFTIME) override { return E_NOTIMPL; }
    STDMETHODIMP put_Rate(double) override { return E_NOTIMPL; }
    STDMETHODIMP get_Rate(double*) override { return E_NOTIMPL; }
    STDMETHODIMP CanSeekForward(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP CanSeekBackward(LONG*) override { return E_NOTIMPL; }

private:
    // Starts at 1 for the owner, so References returns 1 when nobody else holds the pin.
    volatile LONG m_ref = 1;
};
