#include "framesinkinputpin.h"

#include <amvideo.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <utility>

#include "framesink.h"
#include "framesinkfilter.h"
#include "connectedpicture.h"
#include "framewriter.h"
#include "namedformatfit.h"

namespace {
// The block of a format that the sink took to name holds a VIDEOINFOHEADER.
const VIDEOINFOHEADER& VideoInfoOf(const AM_MEDIA_TYPE& mt) {
    return *reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
}

// Field flags of a video sample's dwTypeSpecificFlags, with the documented
// AM_VIDEO_FLAG_* values, which mingw-w64's headers do not declare.
constexpr DWORD kFieldMask = 0x0003;        // AM_VIDEO_FLAG_FIELD_MASK
constexpr DWORD kInterleavedFrame = 0x0000; // AM_VIDEO_FLAG_INTERLEAVED_FRAME
constexpr DWORD kField1 = 0x0001;           // AM_VIDEO_FLAG_FIELD1
constexpr DWORD kField1First = 0x0004;      // AM_VIDEO_FLAG_FIELD1FIRST
}  // namespace

CFrameSinkInputPin::CFrameSinkInputPin(CFrameSink* pSink, CFrameSinkFilter* pFilter,
                                       CCritSec* pLock, CCritSec* pReceiveLock, HRESULT* phr)
    : CRenderedInputPin(nullptr, pFilter, pLock, phr, L"Input"),
      m_pSink(pSink),
      m_pReceiveLock(pReceiveLock) {}

HRESULT CFrameSinkInputPin::CheckMediaType(const CMediaType* pmt) {
    CAutoLock lock(m_pReceiveLock);
    if (!pmt) return E_INVALIDARG;
    if (pmt->majortype != MEDIATYPE_Video) return E_INVALIDARG;
    CConnectedPicture picture;
    if (ReadConnectedPicture(*pmt, &picture) != S_OK) return E_INVALIDARG;
    if (!HasLayablePicture(picture, DeclaredSampleSize(*pmt, picture))) return E_INVALIDARG;
    if (!FitsNamedFormat(m_pSink->NamedFormat(), picture)) return E_INVALIDARG;
    return S_OK;
}

HRESULT CFrameSinkInputPin::CheckNamedFormat(const AM_MEDIA_TYPE* pmt) const {
    if (!pmt || !m_Connected) return S_OK;
    CConnectedPicture picture;
    if (ReadConnectedPicture(m_mt, &picture) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    return FitsNamedFormat(VideoInfoOf(*pmt), picture) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFrameSinkInputPin::SetMediaType(const CMediaType* pmt) {
    const HRESULT hr = CRenderedInputPin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    PassConnectedPicture();
    return S_OK;
}

HRESULT CFrameSinkInputPin::BreakConnect() {
    {
        CAutoLock lock(m_pReceiveLock);
        m_pSink->SetConnectedPicture(nullptr);
    }
    return CRenderedInputPin::BreakConnect();
}

void CFrameSinkInputPin::PassConnectedPicture() {
    CConnectedPicture picture;
    const bool read = ReadConnectedPicture(m_mt, &picture) == S_OK;
    CAutoLock lock(m_pReceiveLock);
    m_pSink->SetConnectedPicture(read ? &picture : nullptr);
}

STDMETHODIMP CFrameSinkInputPin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

STDMETHODIMP CFrameSinkInputPin::EndOfStream() {
    // A hand-off in progress ends first.
    CAutoLock lock(m_pReceiveLock);
    return CRenderedInputPin::EndOfStream();
}

STDMETHODIMP CFrameSinkInputPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }

STDMETHODIMP CFrameSinkInputPin::ReceiveCanBlock() { return S_OK; }

bool IsFieldSelected(DWORD typeSpecificFlags) {
    const bool field1First = (typeSpecificFlags & kField1First) != 0;
    switch (typeSpecificFlags & kFieldMask) {
    case kInterleavedFrame:
        return true;
    case kField1:
        return !field1First;
    default:
        return field1First;
    }
}

STDMETHODIMP CFrameSinkInputPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CRenderedInputPin::Receive(pSample);
    if (hr != S_OK) return hr;
    if (m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) {
        hr = TakeSampleType(pSample);
        if (hr != S_OK) return hr;
    }
    if (!IsFieldSelected(m_SampleProps.dwTypeSpecificFlags)) return S_OK;
    // Asked before the receive lock is taken: nobody may wait for the filter
    // lock while holding the receive lock.
    if (!m_pFilter->IsActive()) return S_OK;

    CAutoLock lock(m_pReceiveLock);
    // The consumer's request is taken only for a frame that is then laid and
    // announced; otherwise it waits for the next sample that can be.
    if (!m_pSink->CanLayFrame()) return S_OK;
    BYTE* buffer = nullptr;
    hr = pSample->GetPointer(&buffer);
    if (FAILED(hr)) return hr;
    if (!m_Events.PollStart()) return S_OK;

    m_pSink->WriteFrame(buffer, SampleDataLength(pSample->GetActualDataLength(), pSample->GetSize()));
    m_Events.SignalReady();
    return S_OK;
}

HRESULT CFrameSinkInputPin::TakeSampleType(IMediaSample* pSample) {
    AM_MEDIA_TYPE* pmt = nullptr;
    if (pSample->GetMediaType(&pmt) != S_OK || !pmt) return S_OK;
    HRESULT hr = S_OK;
    CMediaType type(*pmt, &hr);
    DeleteMediaType(pmt);
    if (FAILED(hr)) return hr;
    // Checked again under the filter lock, under which SetFileName checks a
    // named format against the connection's type: a format named since the
    // base class's check cannot slip past both.
    CAutoLock lock(m_pLock);
    hr = CheckNewType(&type);
    if (hr != S_OK) return hr;
    // Taken over without a copy, so that the connection's type never loses
    // its format block to a failed allocation.
    std::swap(static_cast<AM_MEDIA_TYPE&>(m_mt), static_cast<AM_MEDIA_TYPE&>(type));
    PassConnectedPicture();
    return S_OK;
}

void CFrameSinkInputPin::OpenEvents(LPCWSTR channelName) { m_Events.OpenEvents(channelName); }
