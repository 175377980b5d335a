/*
 * Describes an unconnected output pin named "Bench" that belongs to no filter. Results go through
 * caller-supplied pointers, each checked for null first.
 */
#include "stuboutputpin.h"

#include <cwchar>

namespace {
const wchar_t kPinName[] = L"Bench";
}

STDMETHODIMP CStubOutputPin::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPin) {
        *ppv = static_cast<IPin*>(this);
        // No AddRef is needed, as the count is fixed.
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CStubOutputPin::ConnectedTo(IPin** pPin) {
    if (!pPin) return E_POINTER;
    *pPin = nullptr;
    return VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CStubOutputPin::QueryPinInfo(PIN_INFO* pInfo) {
    if (!pInfo) return E_POINTER;
    pInfo->pFilter = nullptr;
    pInfo->dir = PINDIR_OUTPUT;
    wcsncpy(pInfo->achName, kPinName, MAX_PIN_NAME);
    return S_OK;
}

STDMETHODIMP CStubOutputPin::QueryDirection(PIN_DIRECTION* pPinDir) {
    if (!pPinDir) return E_POINTER;
    *pPinDir = PINDIR_OUTPUT;
    return S_OK;
}

STDMETHODIMP CStubOutputPin::QueryId(LPWSTR* Id) {
    if (!Id) return E_POINTER;
    // Includes the terminating zero: six wide characters. The block comes from the task allocator,
    // so the caller frees it with CoTaskMemFree.
    const size_t bytes = sizeof kPinName;
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*Id) return E_OUTOFMEMORY;
    memcpy(*Id, kPinName, bytes);
    return S_OK;
}
