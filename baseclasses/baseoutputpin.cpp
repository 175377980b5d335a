/*
 * Connects to a downstream input pin, settles a shared allocator with it and pushes samples and
 * stream events into it. CheckConnect fetches the peer's IMemInputPin, CompleteConnect negotiates
 * the allocator through it, and BreakConnect undoes both. Between Active and Inactive the
 * allocator is committed, so that GetDeliveryBuffer can draw samples for Deliver. Samples travel
 * through m_pInputPin, whereas end of stream, flushes and segments go to the peer's IPin in
 * m_Connected.
 */
#include "baseoutputpin.h"

#include "basefilter.h"

CBaseOutputPin::CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                               HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
    if (m_pAllocator) m_pAllocator->Release();
    if (m_pInputPin) m_pInputPin->Release();
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
    // Relies on CheckConnect having set m_pInputPin. DecideAllocator nulls m_pAllocator without
    // releasing it, so BreakConnect must have dropped an earlier allocator by now.
    return DecideAllocator(m_pInputPin, &m_pAllocator);
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pPin) {
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr)) return hr;
    IMemInputPin* pInputPin = nullptr;
    hr = pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pInputPin));
    if (FAILED(hr)) return hr;
    // The old interface goes only after the new one is in hand, so a repeated check leaks nothing
    // and a failed query changes nothing.
    if (m_pInputPin) m_pInputPin->Release();
    m_pInputPin = pInputPin;
    return S_OK;
}

HRESULT CBaseOutputPin::BreakConnect() {
    if (m_pAllocator) {
        const HRESULT hr = m_pAllocator->Decommit();
        if (FAILED(hr)) return hr;
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    // Tested separately from the allocator, since a connection can fail after CheckConnect but
    // before an allocator was agreed.
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = nullptr;
    }
    return S_OK;
}

HRESULT CBaseOutputPin::Active() {
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
    if (!pPin || !ppAlloc) return E_POINTER;
    *ppAlloc = nullptr;

    ALLOCATOR_PROPERTIES request = {};
    // The result is ignored because the call is optional: CBaseInputPin answers E_NOTIMPL, the
    // request stays zero and only the alignment is raised to 1.
    pPin->GetAllocatorRequirements(&request);
    if (request.cbAlign == 0) request.cbAlign = 1;

    // Sizes the allocator and hands it to the input pin; drops it on failure.
    auto offer = [&](HRESULT hr) {
        if (SUCCEEDED(hr)) {
            // A fresh copy for each offer, so changes DecideBufferSize makes for the first
            // allocator do not carry over to the second.
            ALLOCATOR_PROPERTIES props = request;
            hr = DecideBufferSize(*ppAlloc, &props);
            if (SUCCEEDED(hr)) hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
        }
        if (FAILED(hr) && *ppAlloc) {
            (*ppAlloc)->Release();
            *ppAlloc = nullptr;
        }
        return hr;
    };

    // The input pin's allocator first, then one of our own.
    const HRESULT hr = offer(pPin->GetAllocator(ppAlloc));
    if (SUCCEEDED(hr)) return S_OK;
    // An error from the first offer is dropped, and the caller sees only the result of this second
    // one. If it fails too, *ppAlloc is null.
    return offer(InitAllocator(ppAlloc));
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** ppAlloc) {
    return CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                            reinterpret_cast<void**>(ppAlloc));
}

HRESULT CBaseOutputPin::SetMinimumBuffers(IMemAllocator* pAlloc, const ALLOCATOR_PROPERTIES* pRequest,
                                          long cBuffers, long cbBuffer) {
    // Takes the larger value of each pair: a request for 4 buffers of 1,000 bytes with minimums of
    // 2 and 4,096 asks for 4 buffers of 4,096 bytes.
    ALLOCATOR_PROPERTIES wanted = *pRequest;
    if (wanted.cBuffers < cBuffers) wanted.cBuffers = cBuffers;
    if (wanted.cbBuffer < cbBuffer) wanted.cbBuffer = cbBuffer;
    if (wanted.cbAlign < 1) wanted.cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    const HRESULT hr = pAlloc->SetProperties(&wanted, &actual);
    if (FAILED(hr)) return hr;
    // An allocator may succeed and still grant less than was asked, so the actual size decides:
    // 2,048 bytes granted against 4,096 needed is E_FAIL.
    return actual.cbBuffer < cbBuffer ? E_FAIL : S_OK;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                          REFERENCE_TIME* pEndTime, DWORD dwFlags) {
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample) {
    if (!m_pInputPin) return VFW_E_NOT_CONNECTED;
    // The peer's S_FALSE during a flush comes back unchanged, so a streaming loop should go on
    // only after S_OK.
    return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                          double dRate) {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->NewSegment(tStart, tStop, dRate);
}

STDMETHODIMP CBaseOutputPin::EndOfStream() {
    return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::BeginFlush() {
    return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::EndFlush() {
    return E_UNEXPECTED;
}
