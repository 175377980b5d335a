/*
 * Implements the sample methods that need more than a fixed answer, all working on one buffer
 * sized at construction. What a test sets beforehand steers them: a failing pointer result makes
 * GetPointer refuse, and a new media type shows up both in GetMediaType and in the flags of
 * GetProperties.
 */
#include "fakesample.h"

#include <cstring>

#include "mediatype.h"

CFakeSample::CFakeSample(LONG size, bool withSample2) : m_buffer(size), m_actual(size), m_withSample2(withSample2) {}

STDMETHODIMP CFakeSample::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMediaSample || (m_withSample2 && riid == IID_IMediaSample2)) {
        *ppv = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CFakeSample::GetPointer(BYTE** ppBuffer) {
    if (!ppBuffer) return E_POINTER;
    if (FAILED(m_pointerResult)) {
        *ppBuffer = nullptr;
        return m_pointerResult;
    }
    *ppBuffer = m_buffer.data();
    return S_OK;
}

STDMETHODIMP CFakeSample::SetActualDataLength(LONG length) {
    if (length < 0 || length > GetSize()) return VFW_E_BUFFER_OVERFLOW;
    m_actual = length;
    return S_OK;
}

STDMETHODIMP CFakeSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
    if (!ppMediaType) return E_POINTER;
    *ppMediaType = nullptr;
    // S_FALSE with a null pointer tells the caller that the type has not changed; otherwise it
    // gets its own copy to free.
    if (!m_type) return S_FALSE;
    *ppMediaType = CreateMediaType(m_type);
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CFakeSample::GetProperties(DWORD cbProperties, BYTE* pbProperties) {
    if (!pbProperties) return E_POINTER;
    AM_SAMPLE2_PROPERTIES props = {};
    props.cbData = sizeof(props);
    props.dwTypeSpecificFlags = m_flags;
    props.dwSampleFlags = AM_SAMPLE_SPLICEPOINT;
    if (m_type) {
        props.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
        props.pMediaType = const_cast<AM_MEDIA_TYPE*>(m_type);
    }
    props.lActual = m_actual;
    props.pbBuffer = m_buffer.data();
    props.cbBuffer = GetSize();
    // Copies no more than the caller has room for: with 8 bytes it gets cbData and
    // dwTypeSpecificFlags alone.
    const DWORD bytes = cbProperties < sizeof(props) ? cbProperties : sizeof(props);
    std::memcpy(pbProperties, &props, bytes);
    return S_OK;
}
