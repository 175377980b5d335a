/*
 * Feeds a filter graph with numbered test frames from a push source with one output pin, and
 * records how their delivery went. On the worker thread, OnThreadCreate resets the records, then
 * the base class loop calls FillBuffer and Deliver in turn until the frame limit, a stop or a
 * failure. CTestSource forwards its queries to the stream object, which also answers
 * IMediaSeeking. Seeking merely stores positions and a rate: FillBuffer does not look at them, so
 * frames and time stamps start at 0 whenever the thread is created.
 */
#include "testsource.h"

#include <atomic>
#include <new>

#include <amvideo.h>

#include "testframe.h"

namespace {

// {5D2A8C71-0E4B-4F3A-9B6C-1A7E2F90C3D4}
const CLSID CLSID_TestSource = {
    0x5d2a8c71, 0x0e4b, 0x4f3a, {0x9b, 0x6c, 0x1a, 0x7e, 0x2f, 0x90, 0xc3, 0xd4}};

const REFERENCE_TIME kDefaultFrameTime = 333333;

}  // namespace

// The output pin and its worker thread in one object. Delivery records cross from the streaming
// thread to the test through atomics, positions and rate are guarded by m_SeekLock, and
// m_StreamEnded wakes whoever waits for the end.
class CTestSourceStream : public CSourceStream, public IMediaSeeking {
public:
    // The frame size is the media type's sample size or, when that is 0 and the format is
    // FORMAT_VideoInfo, biSizeImage. Copying the media type and creating the event can fail, and
    // both report it through phr, which Create checks.
    CTestSourceStream(HRESULT* phr, CSource* pSource, const AM_MEDIA_TYPE& mt,
                      const TestSourceConfig& config)
        : CSourceStream(TEXT("test source stream"), phr, pSource, L"Output"),
          m_mt(mt, phr),
          m_config(config),
          m_StreamEnded(TRUE, phr) {
        m_frameBytes = static_cast<long>(m_mt.GetSampleSize());
        // The length is checked before the cast, so that a short format block is not read past its
        // end.
        if (m_mt.FormatType() && *m_mt.FormatType() == FORMAT_VideoInfo &&
            m_mt.FormatLength() >= sizeof(VIDEOINFOHEADER)) {
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_mt.Format());
            if (m_frameBytes == 0) m_frameBytes = static_cast<long>(vih->bmiHeader.biSizeImage);
            if (vih->AvgTimePerFrame > 0) m_frameTime = vih->AvgTimePerFrame;
        }
        // FillTestFrame writes nothing into less than its 8-byte header.
        if (m_frameBytes < 8) m_frameBytes = 8;
    }

    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // The base class does not know IMediaSeeking, so without this branch the pin would deny
        // having it.
        if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
        return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
    }

    HRESULT GetMediaType(CMediaType* pmt) override { return pmt->Set(m_mt); }

    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override {
        return SetMinimumBuffers(pAlloc, pRequest, m_config.bufferCount, m_frameBytes);
    }

    // Only S_OK counts as delivered. S_FALSE, with which a downstream pin refuses further samples,
    // shows up in LastDeliverResult but not in the count.
    HRESULT Deliver(IMediaSample* pSample) override {
        const HRESULT hr = CSourceStream::Deliver(pSample);
        m_lastDeliver = hr;
        if (hr == S_OK) ++m_delivered;
        return hr;
    }

    LONG FramesDelivered() const { return m_delivered; }
    HRESULT LastDeliverResult() const { return m_lastDeliver; }
    bool WaitForStreamEnd(DWORD timeoutMs) { return m_StreamEnded.Wait(timeoutMs) != FALSE; }

    LONG SetPositionsCalls() const { return m_setPositionsCalls; }
    LONGLONG CurrentPosition() {
        // Without the lock, a 32-bit build could read a 64-bit value that SetPositions has half
        // written.
        CAutoLock lock(&m_SeekLock);
        return m_current;
    }
    LONGLONG StopPosition() {
        CAutoLock lock(&m_SeekLock);
        return m_stop;
    }

    // IMediaSeeking
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override {
        if (!pCapabilities) return E_POINTER;
        *pCapabilities = kTestSourceCapabilities;
        return S_OK;
    }
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override {
        if (!pCapabilities) return E_POINTER;
        const DWORD asked = *pCapabilities;
        *pCapabilities &= kTestSourceCapabilities;
        // All flags supported gives S_OK, some S_FALSE, none E_FAIL. Asking with 0 gives S_OK,
        // because the masked value equals the question.
        if (*pCapabilities == asked) return S_OK;
        return *pCapabilities ? S_FALSE : E_FAIL;
    }
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override {
        if (!pFormat) return E_POINTER;
        return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
    }
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override { return GetTimeFormat(pFormat); }
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override {
        if (!pFormat) return E_POINTER;
        *pFormat = TIME_FORMAT_MEDIA_TIME;
        return S_OK;
    }
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override {
        return IsFormatSupported(pFormat);
    }
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override {
        if (!pFormat) return E_POINTER;
        return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
    }
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override {
        if (!pDuration) return E_POINTER;
        *pDuration = kTestSourceDuration;
        return S_OK;
    }
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override {
        if (!pStop) return E_POINTER;
        *pStop = StopPosition();
        return S_OK;
    }
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override {
        if (!pCurrent) return E_POINTER;
        *pCurrent = CurrentPosition();
        return S_OK;
    }
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override {
        if (!pTarget) return E_POINTER;
        // A null format means the current one, here TIME_FORMAT_MEDIA_TIME, so each conversion
        // that is accepted is a plain copy.
        const bool targetOk = !pTargetFormat || *pTargetFormat == TIME_FORMAT_MEDIA_TIME;
        const bool sourceOk = !pSourceFormat || *pSourceFormat == TIME_FORMAT_MEDIA_TIME;
        if (!targetOk || !sourceOk) return E_INVALIDARG;
        *pTarget = Source;
        return S_OK;
    }
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                              DWORD dwStopFlags) override {
        // Both positions change under one lock, so GetPositions cannot return a new current
        // position with an old stop position.
        CAutoLock lock(&m_SeekLock);
        InterlockedIncrement(&m_setPositionsCalls);
        Reposition(&m_current, pCurrent, dwCurrentFlags);
        Reposition(&m_stop, pStop, dwStopFlags);
        return S_OK;
    }
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override {
        CAutoLock lock(&m_SeekLock);
        if (pCurrent) *pCurrent = m_current;
        if (pStop) *pStop = m_stop;
        return S_OK;
    }
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override {
        if (pEarliest) *pEarliest = 0;
        if (pLatest) *pLatest = kTestSourceDuration;
        return S_OK;
    }
    STDMETHODIMP SetRate(double dRate) override {
        if (dRate <= 0.0) return E_INVALIDARG;
        CAutoLock lock(&m_SeekLock);
        m_rate = dRate;
        return S_OK;
    }
    STDMETHODIMP GetRate(double* pdRate) override {
        if (!pdRate) return E_POINTER;
        CAutoLock lock(&m_SeekLock);
        *pdRate = m_rate;
        return S_OK;
    }
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override {
        if (!pllPreroll) return E_POINTER;
        *pllPreroll = 0;
        return S_OK;
    }

protected:
    HRESULT OnThreadCreate() override {
        m_frame = 0;
        m_delivered = 0;
        m_lastDeliver = S_OK;
        m_StreamEnded.Reset();
        return S_OK;
    }

    HRESULT DoBufferProcessingLoop() override {
        // At the frame limit the base loop sends the end of stream downstream before it returns,
        // so a waiter wakes after that and not when the last frame is filled. Failures set the
        // event too.
        const HRESULT hr = CSourceStream::DoBufferProcessingLoop();
        // S_FALSE: left on a stop request, not at the end of the stream.
        if (hr != S_FALSE) m_StreamEnded.Set();
        return hr;
    }

    // The result steers the base loop: S_OK delivers the sample, S_FALSE ends the stream, a
    // failure aborts it. m_frame moves on only after the last step has succeeded.
    HRESULT FillBuffer(IMediaSample* pSample) override {
        const LONG index = m_frame;
        // A negative limit means no end. With a limit of 3, indexes 0 to 2 are made and the fourth
        // call returns S_FALSE.
        if (m_config.frameLimit >= 0 && index >= m_config.frameLimit) return S_FALSE;
        if (m_config.frameIntervalMs) Sleep(m_config.frameIntervalMs);

        // In units of 100 ns: with the default 333333, frame 2 runs from 666666 to 999999, and
        // each stop time is the next start time. The product is 64-bit because m_frameTime is.
        REFERENCE_TIME start = index * m_frameTime;
        REFERENCE_TIME stop = start + m_frameTime;
        pSample->SetTime(&start, &stop);
        pSample->SetSyncPoint(TRUE);
        BYTE* pData = nullptr;
        HRESULT hr = pSample->GetPointer(&pData);
        if (FAILED(hr)) return hr;
        // The sample's buffer may be smaller than the frame; the frame is then cut to fit.
        const long length = pSample->GetSize() < m_frameBytes ? pSample->GetSize() : m_frameBytes;
        FillTestFrame(pData, length, index);
        hr = pSample->SetActualDataLength(length);
        if (FAILED(hr)) return hr;
        if (m_config.filler) {
            // The filler runs after the test frame and its length are in place, so it can change
            // either. An S_FALSE from it goes on to the loop and ends the stream.
            hr = m_config.filler(pSample, index);
            if (hr != S_OK) return hr;
        }
        if (!m_config.fieldFlags.empty()) {
            // The list repeats: with two entries, frames 0, 2 and 4 get the first and frames 1, 3
            // and 5 the second.
            hr = SetFieldFlags(pSample, m_config.fieldFlags[index % m_config.fieldFlags.size()]);
            if (FAILED(hr)) return hr;
        }
        ++m_frame;
        return S_OK;
    }

private:
    // Reads the properties and writes them back with just the flags changed, so that the times,
    // sync point and data length set by FillBuffer survive. A sample without IMediaSample2 makes
    // FillBuffer fail.
    static HRESULT SetFieldFlags(IMediaSample* pSample, DWORD flags) {
        CInterfacePtr<IMediaSample2> pSample2;
        HRESULT hr = pSample->QueryInterface(IID_IMediaSample2, pSample2.PPV());
        if (FAILED(hr)) return hr;
        AM_SAMPLE2_PROPERTIES props = {};
        hr = pSample2->GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props));
        if (FAILED(hr)) return hr;
        props.dwTypeSpecificFlags = flags;
        return pSample2->SetProperties(sizeof(props), reinterpret_cast<const BYTE*>(&props));
    }

    // The caller holds m_SeekLock. From 1000, an absolute 500 gives 500 and a relative 500 gives
    // 1500; a null pNew or another positioning mode leaves the value alone.
    static void Reposition(LONGLONG* pValue, const LONGLONG* pNew, DWORD flags) {
        if (!pNew) return;
        switch (flags & AM_SEEKING_PositioningBitsMask) {
        case AM_SEEKING_AbsolutePositioning:
            *pValue = *pNew;
            break;
        case AM_SEEKING_RelativePositioning:
            *pValue += *pNew;
            break;
        default:
            break;
        }
    }

    const CMediaType m_mt;
    const TestSourceConfig m_config;
    long m_frameBytes = 0;
    REFERENCE_TIME m_frameTime = kDefaultFrameTime;
    LONG m_frame = 0;  // streaming thread only
    std::atomic<LONG> m_delivered{0};
    std::atomic<HRESULT> m_lastDeliver{S_OK};
    // Manual-reset, so a wait that starts after the stream has ended still succeeds, until
    // OnThreadCreate clears the event for the next run.
    CAMEvent m_StreamEnded;

    CCritSec m_SeekLock;
    volatile LONG m_setPositionsCalls = 0;
    LONGLONG m_current = 0;
    LONGLONG m_stop = kTestSourceDuration;
    double m_rate = 1.0;
};

CTestSource::CTestSource() : CSource(TEXT("test source"), nullptr, CLSID_TestSource) {}

CTestSource::~CTestSource() = default;

// On success the caller owns the one reference taken here and has to release it; on failure
// *ppSource stays null.
HRESULT CTestSource::Create(const AM_MEDIA_TYPE& mt, const TestSourceConfig& config,
                            CTestSource** ppSource) {
    if (!ppSource) return E_POINTER;
    *ppSource = nullptr;
    auto* pSource = new (std::nothrow) CTestSource();
    if (!pSource) return E_OUTOFMEMORY;
    // Hold it while the pin is made, so a failure deletes both.
    pSource->AddRef();
    HRESULT hr = S_OK;
    // The CSourceStream constructor adds the pin to pSource, whose CSource destructor deletes it.
    pSource->m_pStream = new (std::nothrow) CTestSourceStream(&hr, pSource, mt, config);
    // When the allocation fails no constructor runs, so hr still says S_OK and has to be set here.
    if (!pSource->m_pStream && SUCCEEDED(hr)) hr = E_OUTOFMEMORY;
    if (FAILED(hr)) {
        pSource->Release();
        return hr;
    }
    *ppSource = pSource;
    return S_OK;
}

IPin* CTestSource::OutputPin() {
    // No reference is added for the caller.
    return static_cast<CBasePin*>(m_pStream);
}

LONG CTestSource::FramesDelivered() const {
    // The count outlasts a stop; the next start of the thread sets it back to 0.
    return m_pStream->FramesDelivered();
}

HRESULT CTestSource::LastDeliverResult() const {
    return m_pStream->LastDeliverResult();
}

bool CTestSource::WaitForStreamEnd(DWORD timeoutMs) {
    return m_pStream->WaitForStreamEnd(timeoutMs);
}

bool CTestSource::StreamingThreadExists() {
    // This goes by the thread handle, which stays set after the loop has ended until the pin is
    // made inactive, so a finished stream still reports its thread before the stop.
    return m_pStream->ThreadExists() != FALSE;
}

LONG CTestSource::SetPositionsCalls() const {
    return m_pStream->SetPositionsCalls();
}

LONGLONG CTestSource::CurrentPosition() const {
    return m_pStream->CurrentPosition();
}

LONGLONG CTestSource::StopPosition() const {
    return m_pStream->StopPosition();
}
