/*
 * Passes samples from a decoder to the sink, holding each on the streaming thread until a request
 * allows it, a stop or flush lets it go, or the time limit runs out. Types and allocators are
 * settled with the sink through the output pin, so the output must be connected before the input.
 * Stop and BeginFlush wake a held sample; Pause and EndFlush make holding possible again.
 */
#include "framepacer.h"

#include <new>

const CLSID CLSID_TavrinFramePacer = {
    0x4C0E9B57, 0x2D61, 0x4F0B, {0x9E, 0x1A, 0x7B, 0x3C, 0x5D, 0x8A, 0x6F, 0x21}};

CPacerInputPin::CPacerInputPin(CFramePacer* pacer, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(TEXT("Pacer input"), pacer, lock, phr, L"Input"), m_pPacer(pacer) {}

HRESULT CPacerInputPin::CheckMediaType(const CMediaType* pmt) {
    // The output connects first, so that every type is the sink's to judge.
    IPin* sink = m_pPacer->m_output.GetConnected();
    if (!sink) return VFW_E_NOT_CONNECTED;
    // QueryAccept refuses with S_FALSE, a success code, hence the exact comparison. GetConnected
    // adds no reference, so there is none to release.
    return sink->QueryAccept(pmt) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// The decoder is given the sink's own allocator, which lets Receive hand the same sample on
// without copying it.
STDMETHODIMP CPacerInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    IMemInputPin* downstream = m_pPacer->m_output.Downstream();
    if (!downstream) return VFW_E_NOT_CONNECTED;
    return downstream->GetAllocator(ppAllocator);
}

STDMETHODIMP CPacerInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    IMemInputPin* downstream = m_pPacer->m_output.Downstream();
    if (!downstream) return VFW_E_NOT_CONNECTED;
    // The sink hears of the allocator first, and the base class records it only if the sink did
    // not fail the call.
    const HRESULT hr = downstream->NotifyAllocator(pAllocator, bReadOnly);
    return FAILED(hr) ? hr : CBaseInputPin::NotifyAllocator(pAllocator, bReadOnly);
}

STDMETHODIMP CPacerInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) {
    IMemInputPin* downstream = m_pPacer->m_output.Downstream();
    if (!downstream) return VFW_E_NOT_CONNECTED;
    return downstream->GetAllocatorRequirements(pProps);
}

STDMETHODIMP CPacerInputPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // The base class answers S_FALSE during a flush, so anything but S_OK goes back upstream
    // undelivered.
    if (hr != S_OK) return hr;
    // Signalled before the wait because the feed's Start waits for this event before the first
    // request; set afterwards, each side would wait for the other until a time limit.
    SetEvent(m_pPacer->m_arrived.Get());
    hr = m_pPacer->AwaitAllowed();
    if (hr != S_OK) return hr;
    return m_pPacer->m_output.Deliver(pSample);
}

// Needs no request of its own: Receive returns only when its sample has been dealt with, so the
// end follows the last frame in order.
STDMETHODIMP CPacerInputPin::EndOfStream() {
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return m_pPacer->m_output.DeliverEndOfStream();
}

STDMETHODIMP CPacerInputPin::BeginFlush() {
    // A held sample goes first, so that the streaming thread can flush.
    m_pPacer->LetGo();
    CBaseInputPin::BeginFlush();
    return m_pPacer->m_output.DeliverBeginFlush();
}

STDMETHODIMP CPacerInputPin::EndFlush() {
    const HRESULT hr = m_pPacer->m_output.DeliverEndFlush();
    CBaseInputPin::EndFlush();
    // A stopped filter stays let go, and the next Pause resumes it instead.
    if (!IsStopped()) m_pPacer->Resume();
    return hr;
}

STDMETHODIMP CPacerInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    CBasePin::NewSegment(tStart, tStop, dRate);
    return m_pPacer->m_output.DeliverNewSegment(tStart, tStop, dRate);
}

CPacerOutputPin::CPacerOutputPin(CFramePacer* pacer, CCritSec* lock, HRESULT* phr)
    : CBaseOutputPin(TEXT("Pacer output"), pacer, lock, phr, L"Output"), m_pPacer(pacer) {}

HRESULT CPacerOutputPin::CheckMediaType(const CMediaType* pmt) {
    return *pmt == m_pPacer->m_passed ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CPacerOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    *pMediaType = m_pPacer->m_passed;
    return S_OK;
}

HRESULT CPacerOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* ppropInputRequest) {
    // The decoder sets the buffers it needs on the same allocator when it connects.
    const ULONG size = m_pPacer->m_passed.lSampleSize;
    // A sample size of 0 becomes 1 byte, so that the allocator is not asked for empty buffers;
    // 640x480 in YUY2 asks for 614400.
    const long bytes = size > 0 ? static_cast<long>(size) : 1;
    return SetMinimumBuffers(pAlloc, ppropInputRequest, 1, bytes);
}

HRESULT CFramePacer::Create(DWORD holdLimitMs, IBaseFilter** filter, CFramePacer** made) {
    if (!filter || !made) return E_POINTER;
    *filter = nullptr;
    *made = nullptr;
    HRESULT hr = S_OK;
    auto* pacer = new (std::nothrow) CFramePacer(holdLimitMs, &hr);
    if (!pacer) return E_OUTOFMEMORY;
    // The constructor cannot return a failure of its own handles, so they are checked here before
    // anyone gets the object.
    const bool opened = pacer->m_allowed.IsOpen() && pacer->m_letGo.IsOpen() && pacer->m_arrived.IsOpen();
    if (SUCCEEDED(hr) && !opened) {
        const DWORD code = GetLastError();
        hr = code != ERROR_SUCCESS ? HRESULT_FROM_WIN32(code) : E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        // No reference has been handed out yet, so a plain delete is right here; after the query
        // below the object lives by its count.
        delete pacer;
        return hr;
    }
    hr = pacer->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter));
    // The second pointer carries no reference and is valid only while the caller keeps the filter.
    if (SUCCEEDED(hr)) *made = pacer;
    return hr;
}

CFramePacer::CFramePacer(DWORD holdLimitMs, HRESULT* phr)
    : CBaseFilter(TEXT("Frame pacer"), nullptr, &m_lock, CLSID_TavrinFramePacer),
      m_holdLimitMs(holdLimitMs),
      m_input(this, &m_lock, phr),
      m_output(this, &m_lock, phr) {
    // Starts at 0, so the first sample waits too. Being a semaphore, it keeps count of requests
    // that come before their samples.
    m_allowed.Reset(CreateSemaphoreW(nullptr, 0, 0x7fffffff, nullptr));
    // Manual reset and set from the start: nothing is held until Pause has called Resume.
    m_letGo.Reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    m_arrived.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

HRESULT CFramePacer::SetPassedType(const AM_MEDIA_TYPE& type) {
    CAutoLock lock(&m_lock);
    HRESULT hr = S_OK;
    CMediaType copy(type, &hr);
    if (FAILED(hr)) return hr;
    // Assigned only once the copy has succeeded, so running out of memory there leaves the earlier
    // type in place.
    m_passed = copy;
    return S_OK;
}

CBasePin* CFramePacer::GetPin(int n) {
    if (n == 0) return &m_input;
    if (n == 1) return &m_output;
    return nullptr;
}

STDMETHODIMP CFramePacer::Stop() {
    // Before the lock: the streaming thread may be held, and the stop waits for it.
    LetGo();
    return CBaseFilter::Stop();
}

STDMETHODIMP CFramePacer::Pause() {
    CAutoLock lock(&m_lock);
    // Only a start from the stopped state resumes, and it does so before the base class lets
    // samples flow. During a flush it is left to EndFlush.
    if (m_State == State_Stopped && !m_input.IsFlushing()) Resume();
    return CBaseFilter::Pause();
}

HRESULT CFramePacer::AwaitAllowed() {
    // When both are signalled the wait reports the lower index, so letting go wins and leaves the
    // request's count untouched.
    const HANDLE handles[2] = {m_letGo.Get(), m_allowed.Get()};
    const DWORD waited = WaitForMultipleObjects(2, handles, FALSE, m_holdLimitMs);
    if (waited == WAIT_OBJECT_0 + 1) return S_OK;
    if (waited == WAIT_TIMEOUT) return VFW_E_TIMEOUT;
    // Reached when the sample was let go or the wait itself failed; S_FALSE makes Receive drop the
    // sample and tells the decoder to send no more.
    return S_FALSE;
}
