/*
 * Keeps the list of output pins of a source filter. The pins call AddPin from their constructor
 * and RemovePin from their destructor, and both change m_paStreams and m_iPins under m_cStateLock,
 * which the lookups take as well.
 */
#include "source.h"

#include <new>

#include "sourcestream.h"

CSource::CSource(LPCTSTR pName, LPUNKNOWN lpunk, REFCLSID clsid)
    : CBaseFilter(pName, lpunk, &m_cStateLock, clsid) {}

CSource::CSource(LPCTSTR pName, LPUNKNOWN lpunk, REFCLSID clsid, HRESULT*)
    : CBaseFilter(pName, lpunk, &m_cStateLock, clsid) {}

// Deleting from the end leaves RemovePin nothing to shift.
CSource::~CSource() {
    // Each pin removes itself from the list as it goes.
    while (m_iPins != 0) delete m_paStreams[m_iPins - 1];
    delete[] m_paStreams;
}

int CSource::GetPinCount() {
    CAutoLock lock(&m_cStateLock);
    return m_iPins;
}

CBasePin* CSource::GetPin(int n) {
    CAutoLock lock(&m_cStateLock);
    if (n < 0 || n >= m_iPins) return nullptr;
    return m_paStreams[n];
}

HRESULT CSource::AddPin(CSourceStream* pStream) {
    CAutoLock lock(&m_cStateLock);
    // The new array is filled before the old one goes, so a failed allocation leaves the list as
    // it was.
    auto** paStreams = new (std::nothrow) CSourceStream*[m_iPins + 1];
    if (!paStreams) return E_OUTOFMEMORY;
    for (int i = 0; i < m_iPins; ++i) paStreams[i] = m_paStreams[i];
    paStreams[m_iPins] = pStream;
    delete[] m_paStreams;
    m_paStreams = paStreams;
    ++m_iPins;
    IncrementPinVersion();
    return S_OK;
}

HRESULT CSource::RemovePin(CSourceStream* pStream) {
    CAutoLock lock(&m_cStateLock);
    for (int i = 0; i < m_iPins; ++i) {
        if (m_paStreams[i] != pStream) continue;
        // Closes the gap in order: removing index 1 of 3 moves the pin at 2 to 1.
        for (int j = i + 1; j < m_iPins; ++j) m_paStreams[j - 1] = m_paStreams[j];
        --m_iPins;
        IncrementPinVersion();
        return S_OK;
    }
    return S_FALSE;
}

int CSource::FindPinNumber(IPin* pPin) {
    CAutoLock lock(&m_cStateLock);
    for (int i = 0; i < m_iPins; ++i) {
        if (static_cast<IPin*>(m_paStreams[i]) == pPin) return i;
    }
    return -1;
}
