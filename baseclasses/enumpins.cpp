/*
 * Walks a filter's pins by index, bounded by GetPinCount. The position is valid only for the pin
 * version it was taken under: Next, Skip and Clone refuse to use it once the filter's version has
 * moved, and Reset adopts the new version and returns to 0. Each pin handed out carries a
 * reference that the caller must release.
 */
#include "enumpins.h"

#include <new>

#include "basefilter.h"
#include "basepin.h"

CEnumPins::CEnumPins(CBaseFilter* pFilter, const CEnumPins* pEnumPins)
    : CSingleInterfaceObject(TEXT("CEnumPins")),
      m_pFilter(pFilter),
      m_Position(pEnumPins ? pEnumPins->m_Position : 0),
      m_Version(pEnumPins ? pEnumPins->m_Version : pFilter->GetPinVersion()) {
    m_pFilter->AddRef();
}

CEnumPins::~CEnumPins() {
    m_pFilter->Release();
}

BOOL CEnumPins::AreWeOutOfSync() const {
    return m_pFilter->GetPinVersion() != m_Version;
}

STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) {
    if (!ppPins) return E_POINTER;
    if (!pcFetched && cPins != 1) return E_INVALIDARG;
    if (pcFetched) *pcFetched = 0;
    if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;

    ULONG fetched = 0;
    const int count = m_pFilter->GetPinCount();
    while (fetched < cPins && m_Position < count) {
        CBasePin* pPin = m_pFilter->GetPin(m_Position++);
        // A null pin uses up its position but no slot in ppPins, so the array has no gaps.
        if (!pPin) continue;
        ppPins[fetched++] = pPin;
        pPin->AddRef();
    }
    if (pcFetched) *pcFetched = fetched;
    return fetched == cPins ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins) {
    if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    const ULONG left = static_cast<ULONG>(m_pFilter->GetPinCount() - m_Position);
    // With 3 pins and position 1, left is 2: Skip(5) stops at 3 with S_FALSE, Skip(2) reaches 3
    // with S_OK.
    if (cPins > left) {
        m_Position += static_cast<int>(left);
        return S_FALSE;
    }
    m_Position += static_cast<int>(cPins);
    return S_OK;
}

STDMETHODIMP CEnumPins::Reset() {
    m_Version = m_pFilter->GetPinVersion();
    m_Position = 0;
    return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    *ppEnum = new (std::nothrow) CEnumPins(m_pFilter, this);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}
