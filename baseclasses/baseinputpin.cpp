/*
 * Accepts samples pushed from upstream, tests them against the stream state and leaves their
 * properties in m_SampleProps. Receive asks CheckStreaming first, then reads the sample, and sends
 * a changed media type through CheckNewType. A refused type sets a runtime error that blocks
 * further samples until EndFlush or Inactive clears it. The allocator comes from GetAllocator or
 * NotifyAllocator, is decommitted by Inactive and is dropped by BreakConnect. Receive takes no
 * lock here, while the flush calls and the allocator negotiation do.
 */
#include "baseinputpin.h"

#include "basefilter.h"
#include "comptr.h"

CBaseInputPin::CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                             HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
    if (m_pAllocator) m_pAllocator->Release();
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (!ppAllocator) return E_POINTER;
    *ppAllocator = nullptr;
    CAutoLock lock(m_pLock);
    // Created on first demand and kept, so later calls return the same allocator. The pin holds
    // the creation reference, and the caller gets another one below.
    if (!m_pAllocator) {
        const HRESULT hr =
            CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IMemAllocator, reinterpret_cast<void**>(&m_pAllocator));
        if (FAILED(hr)) {
            m_pAllocator = nullptr;
            return hr;
        }
    }
    *ppAllocator = m_pAllocator;
    m_pAllocator->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    if (!pAllocator) return E_POINTER;
    CAutoLock lock(m_pLock);
    // Upstream often hands back the very allocator it got from GetAllocator. Adding the reference
    // first keeps that object alive through the release of the old pointer.
    pAllocator->AddRef();
    if (m_pAllocator) m_pAllocator->Release();
    m_pAllocator = pAllocator;
    m_bReadOnly = bReadOnly != FALSE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
    return E_NOTIMPL;
}

// The order decides which answer wins: a pin that is flushing after a runtime error says S_FALSE,
// not VFW_E_RUNTIME_ERROR, until EndFlush clears both conditions.
HRESULT CBaseInputPin::CheckStreaming() {
    if (IsStopped()) return VFW_E_WRONG_STATE;
    if (m_bFlushing) return S_FALSE;
    if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample) {
    if (!pSample) return E_POINTER;
    HRESULT hr = CheckStreaming();
    // S_FALSE is a success code, so a FAILED test would let samples through during a flush.
    if (hr != S_OK) return hr;

    CInterfacePtr<IMediaSample2> pSample2;
    if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, pSample2.PPV()))) {
        hr =
            pSample2->GetProperties(sizeof(m_SampleProps), reinterpret_cast<BYTE*>(&m_SampleProps));
        if (FAILED(hr)) return hr;
    } else {
        // Plain IMediaSample: the same properties, read one by one.
        AM_SAMPLE2_PROPERTIES& props = m_SampleProps;
        // Reset for each sample, since the flags below are only added and would otherwise carry
        // over from the previous one.
        props = AM_SAMPLE2_PROPERTIES{};
        props.cbData = sizeof(props);
        props.dwStreamId = AM_STREAM_MEDIA;
        hr = pSample->GetTime(&props.tStart, &props.tStop);
        if (SUCCEEDED(hr)) {
            props.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
            // A sample with a start but no stop time answers VFW_S_NO_STOP_TIME, which is a
            // success other than S_OK: the start is marked valid and the stop is not. On failure
            // neither flag is set.
            if (hr == S_OK) props.dwSampleFlags |= AM_SAMPLE_STOPVALID;
        }
        if (pSample->IsSyncPoint() == S_OK) props.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
        if (pSample->IsPreroll() == S_OK) props.dwSampleFlags |= AM_SAMPLE_PREROLL;
        if (pSample->IsDiscontinuity() == S_OK) props.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
        props.lActual = pSample->GetActualDataLength();
        props.cbBuffer = pSample->GetSize();
        hr = pSample->GetPointer(&props.pbBuffer);
        if (FAILED(hr)) props.pbBuffer = nullptr;

        // The type handed out here is a copy; it is checked at once and freed,
        // so pMediaType stays null.
        AM_MEDIA_TYPE* pmt = nullptr;
        if (pSample->GetMediaType(&pmt) == S_OK && pmt) {
            props.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
            HRESULT hrCopy = S_OK;
            const CMediaType mt(*pmt, &hrCopy);
            // Freed before the copy's result is looked at, so both returns below are free of a
            // leak; mt holds its own copy.
            DeleteMediaType(pmt);
            if (FAILED(hrCopy)) return hrCopy;
            return CheckNewType(&mt);
        }
        return S_OK;
    }

    // A change flagged without a type to go with it is passed over and the sample accepted.
    if ((m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && m_SampleProps.pMediaType) {
        HRESULT hrCopy = S_OK;
        const CMediaType mt(*m_SampleProps.pMediaType, &hrCopy);
        if (FAILED(hrCopy)) return hrCopy;
        return CheckNewType(&mt);
    }
    return S_OK;
}

// Accepting a type here does not store it: m_mt keeps the connection's type, and a derived pin
// that wants to switch must do so itself.
HRESULT CBaseInputPin::CheckNewType(const CMediaType* pmt) {
    if (CheckMediaType(pmt) == S_OK) return S_OK;
    // The stream cannot go on in a type we cannot take: end it and let the
    // graph know.
    m_bRunTimeError = true;
    EndOfStream();
    m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
    return VFW_E_INVALIDMEDIATYPE;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples,
                                            long* nSamplesProcessed) {
    if (!pSamples || !nSamplesProcessed) return E_POINTER;
    *nSamplesProcessed = 0;
    HRESULT hr = S_OK;
    while (nSamples-- > 0) {
        // The count of accepted samples doubles as the index. If the second of three answers
        // S_FALSE, the loop ends with a count of 1 and returns S_FALSE; with no samples the result
        // is S_OK and 0.
        hr = Receive(pSamples[*nSamplesProcessed]);
        if (hr != S_OK) break;
        ++*nSamplesProcessed;
    }
    return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock() {
    // A filter passing samples on blocks when one of its outputs does.
    int outputs = 0;
    const int count = m_pFilter->GetPinCount();
    for (int i = 0; i < count; ++i) {
        CBasePin* pPin = m_pFilter->GetPin(i);
        if (!pPin) continue;
        PIN_DIRECTION dir;
        if (FAILED(pPin->QueryDirection(&dir)) || dir != PINDIR_OUTPUT) continue;
        IPin* pConnected = pPin->GetConnected();
        if (!pConnected) continue;
        ++outputs;
        CInterfacePtr<IMemInputPin> pInput;
        // Only a clear S_FALSE counts as not blocking; an error from the peer is taken as a
        // possible block. A peer without IMemInputPin does not count as blocking.
        if (SUCCEEDED(pConnected->QueryInterface(IID_IMemInputPin, pInput.PPV())) &&
            pInput->ReceiveCanBlock() != S_FALSE)
            return S_OK;
    }
    // Without connected outputs the samples end in this filter, which may itself wait, so S_OK is
    // the cautious answer. Two outputs that both say S_FALSE give S_FALSE.
    return outputs == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseInputPin::BeginFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = true;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = false;
    m_bRunTimeError = false;
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
    if (m_pAllocator) {
        // Decommit comes before Release because the upstream pin may hold the allocator too, and
        // releasing our reference alone would not end its use.
        const HRESULT hr = m_pAllocator->Decommit();
        if (FAILED(hr)) return hr;
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
    // Both flags are cleared so that an error or an unfinished flush does not block samples after
    // the next start.
    m_bRunTimeError = false;
    m_bFlushing = false;
    // An upstream pin may deliver through an allocator it never announced:
    // with none to decommit, going inactive still succeeds.
    if (!m_pAllocator) return S_OK;
    // Decommitting also wakes a thread waiting in GetBuffer for a free sample, which then gets an
    // error instead of hanging.
    return m_pAllocator->Decommit();
}
