#include "testrenderer.h"

#include <amvideo.h>
#include <new>

#include "testframe.h"

namespace {

// {8F3C1B62-7A44-4D0E-A1B9-5C6D7E8F9012}
const CLSID CLSID_TestRenderer = {
    0x8f3c1b62, 0x7a44, 0x4d0e, {0xa1, 0xb9, 0x5c, 0x6d, 0x7e, 0x8f, 0x90, 0x12}};

}  // namespace

CTestRendererPin::CTestRendererPin(CTestRenderer* pFilter, CCritSec* pLock, HRESULT* phr)
    : CRenderedInputPin(TEXT("test renderer pin"), pFilter, pLock, phr, L"Input") {}

HRESULT CTestRendererPin::CheckMediaType(const CMediaType* pmt) {
    if (*pmt->Type() != MEDIATYPE_Video || *pmt->Subtype() != MEDIASUBTYPE_YUY2)
        return E_INVALIDARG;
    if (!pmt->IsFixedSize() || *pmt->FormatType() != FORMAT_VideoInfo) return E_INVALIDARG;
    // The length is checked because a block marked FORMAT_VideoInfo could still be too short to
    // read as a VIDEOINFOHEADER.
    if (!pmt->Format() || pmt->FormatLength() < sizeof(VIDEOINFOHEADER)) return E_INVALIDARG;
    return S_OK;
}

STDMETHODIMP CTestRendererPin::Receive(IMediaSample* pSample) {
    // The base class goes first because it fills m_SampleProps, read below. Index -1 stands for no
    // frame read.
    Arrival arrival = {CRenderedInputPin::Receive(pSample), false, -1, 0};
    // Only S_OK counts: S_FALSE, the base class's answer while flushing, is a success code too,
    // but its sample is recorded without being looked at.
    if (arrival.result == S_OK) {
        arrival.typeFlags = m_SampleProps.dwTypeSpecificFlags;
        BYTE* pData = nullptr;
        if (SUCCEEDED(pSample->GetPointer(&pData)))
            arrival.intact = ReadTestFrame(pData, pSample->GetActualDataLength(), &arrival.index);
    }
    {
        CAutoLock lock(&m_RecordLock);
        m_arrivals.push_back(arrival);
        if (arrival.intact) ++m_intact;
    }
    // Set for refused and damaged samples too, so a waiter has to check the count itself.
    m_FrameArrived.Set();
    return arrival.result;
}

STDMETHODIMP CTestRendererPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    if (FAILED(failNotifyAllocator)) return failNotifyAllocator;
    const HRESULT hr = CRenderedInputPin::NotifyAllocator(pAllocator, bReadOnly);
    CAutoLock lock(&m_RecordLock);
    if (SUCCEEDED(hr)) m_pNotified = pAllocator;
    return hr;
}

HRESULT CTestRendererPin::Active() {
    InterlockedIncrement(&m_activeCalls);
    // An injected failure skips the base class; a success code, like the default S_OK, lets it
    // run.
    return FAILED(failActive) ? failActive : CRenderedInputPin::Active();
}

HRESULT CTestRendererPin::Inactive() {
    InterlockedIncrement(&m_inactiveCalls);
    return FAILED(failInactive) ? failInactive : CRenderedInputPin::Inactive();
}

HRESULT CTestRendererPin::Run(REFERENCE_TIME tStart) {
    return FAILED(failRun) ? failRun : CRenderedInputPin::Run(tStart);
}

std::vector<CTestRendererPin::Arrival> CTestRendererPin::Arrivals() {
    CAutoLock lock(&m_RecordLock);
    return m_arrivals;
}

LONG CTestRendererPin::IntactFrames() {
    CAutoLock lock(&m_RecordLock);
    return m_intact;
}

bool CTestRendererPin::WaitForIntactFrames(LONG count, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (IntactFrames() < count) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 0x20, 32 ms.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return false;
        m_FrameArrived.Wait(timeoutMs - elapsed);
    }
    return true;
}

IMemAllocator* CTestRendererPin::NotifiedAllocator() {
    CAutoLock lock(&m_RecordLock);
    return m_pNotified;
}

CTestRenderer::CTestRenderer()
    : CBaseFilter(TEXT("test renderer"), nullptr, &m_Lock, CLSID_TestRenderer) {}

CTestRenderer::~CTestRenderer() {
    // The position object was built on the pin, so it goes first. Either pointer may still be
    // null.
    delete m_pPosition;
    delete m_pPin;
}

HRESULT CTestRenderer::Create(CTestRenderer** ppRenderer) {
    if (!ppRenderer) return E_POINTER;
    *ppRenderer = nullptr;
    auto* pRenderer = new (std::nothrow) CTestRenderer();
    if (!pRenderer) return E_OUTOFMEMORY;
    // A new object counts 0. This reference becomes the caller's, or is the one Release drops on
    // failure, which destroys the filter and its pin.
    pRenderer->AddRef();
    HRESULT hr = S_OK;
    pRenderer->m_pPin = new (std::nothrow) CTestRendererPin(pRenderer, &pRenderer->m_Lock, &hr);
    if (!pRenderer->m_pPin && SUCCEEDED(hr)) hr = E_OUTOFMEMORY;
    if (FAILED(hr)) {
        pRenderer->Release();
        return hr;
    }
    *ppRenderer = pRenderer;
    return S_OK;
}

STDMETHODIMP CTestRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition) {
        // Held from the test to the assignment, so two first queries at once cannot make two
        // objects.
        CAutoLock lock(&m_Lock);
        if (!m_pPosition) {
            HRESULT hr = S_OK;
            auto* pPosition = new (std::nothrow) CPosPassThru(
                TEXT("test renderer position"), GetOwner(), &hr, static_cast<IPin*>(m_pPin));
            if (!pPosition) return E_OUTOFMEMORY;
            if (FAILED(hr)) {
                delete pPosition;
                return hr;
            }
            m_pPosition = pPosition;
        }
        // The delegating query would go to the owner, come back here and never end.
        return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CTestRenderer::GetPin(int n) {
    return n == 0 ? m_pPin : nullptr;
}

STDMETHODIMP CTestRenderer::Pause() {
    InterlockedIncrement(&m_pauseCalls);
    return CBaseFilter::Pause();
}
