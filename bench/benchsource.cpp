/*
 * Pushes numbered frames into a DirectShow graph. The base class CSourceStream runs a worker
 * thread that calls OnThreadCreate once, then for each sample FillBuffer followed by Deliver. The
 * frame number belongs to that thread alone, while the count of delivered samples is interlocked
 * because FramesDelivered may be called from another.
 */
#include "benchsource.h"

#include <cstring>
#include <new>

namespace {

// {8F3C2B1E-6A47-4D0B-B5E2-3C9A71D4E068}
const CLSID CLSID_BenchSource = {
    0x8f3c2b1e, 0x6a47, 0x4d0b, {0xb5, 0xe2, 0x3c, 0x9a, 0x71, 0xd4, 0xe0, 0x68}};

constexpr long kBufferCount = 2;
constexpr REFERENCE_TIME kFrameTime = 333333;

}  // namespace

class CBenchSourceStream : public CSourceStream {
public:
    // The base constructor adds the pin to pSource, which from then on deletes it. Failures, also
    // from copying the media type, come back through phr.
    CBenchSourceStream(HRESULT* phr, CSource* pSource, const CYuy2Format& format)
        : CSourceStream(TEXT("bench source stream"), phr, pSource, L"Output"),
          m_mt(*format.MediaType(), phr),
          m_frameBytes(format.FrameBytes()) {}

    HRESULT GetMediaType(CMediaType* pmt) override { return pmt->Set(m_mt); }

    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override {
        return SetMinimumBuffers(pAlloc, pRequest, kBufferCount, m_frameBytes);
    }

    HRESULT Deliver(IMediaSample* pSample) override {
        const HRESULT hr = CSourceStream::Deliver(pSample);
        // S_FALSE is a success code too, but it means that downstream wants no more samples, so it
        // is not counted.
        if (hr == S_OK) InterlockedIncrement(&m_delivered);
        return hr;
    }

    LONG FramesDelivered() const {
        return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_delivered), 0, 0);
    }

protected:
    HRESULT OnThreadCreate() override {
        m_frame = 0;
        InterlockedExchange(&m_delivered, 0);
        return S_OK;
    }

    HRESULT FillBuffer(IMediaSample* pSample) override {
        BYTE* data = nullptr;
        HRESULT hr = pSample->GetPointer(&data);
        if (FAILED(hr)) return hr;
        // The whole frame must fit, because the full length is reported below although only the
        // frame number is written.
        if (pSample->GetSize() < m_frameBytes) return E_FAIL;
        std::memcpy(data, &m_frame, sizeof m_frame);
        // Times are in units of 100 ns: frame 3 runs from 999999 to 1333332. REFERENCE_TIME makes
        // the product 64 bits wide.
        REFERENCE_TIME start = m_frame * kFrameTime;
        REFERENCE_TIME stop = start + kFrameTime;
        pSample->SetTime(&start, &stop);
        pSample->SetSyncPoint(TRUE);
        ++m_frame;
        return pSample->SetActualDataLength(m_frameBytes);
    }

private:
    const CMediaType m_mt;
    const LONG m_frameBytes;
    LONG m_frame = 0;  // streaming thread only
    volatile LONG m_delivered = 0;
};

CBenchSource::CBenchSource() : CSource(TEXT("bench source"), nullptr, CLSID_BenchSource) {}

HRESULT CBenchSource::Create(const CYuy2Format& format, CBenchSource** ppSource) {
    if (!ppSource) return E_POINTER;
    *ppSource = nullptr;
    auto* source = new (std::nothrow) CBenchSource();
    if (!source) return E_OUTOFMEMORY;
    // Held while the pin is made, so that a failure deletes both.
    source->AddRef();
    HRESULT hr = S_OK;
    source->m_pStream = new (std::nothrow) CBenchSourceStream(&hr, source, format);
    // If the allocation fails no constructor runs, so hr still holds S_OK and has to be set here.
    if (!source->m_pStream && SUCCEEDED(hr)) hr = E_OUTOFMEMORY;
    if (FAILED(hr)) {
        source->Release();
        return hr;
    }
    *ppSource = source;
    return S_OK;
}

LONG CBenchSource::FramesDelivered() const { return m_pStream->FramesDelivered(); }
