#include "patternsource.h"

#include <amvideo.h>
#include <uuids.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "channeltype.h"
#include "testpattern.h"

const CLSID CLSID_TavrinPatternSource = {
    0xA3FF38E9, 0xF67C, 0x484B, {0xA5, 0x60, 0x6C, 0x23, 0x07, 0xEF, 0xEA, 0xE8}};

namespace {

constexpr double kUnitsPerSecond = 10000000.0;

// A rate of zero or less falls back to 30, which keeps the division valid. 30 fps gives 333333
// units of 100 ns, 25 fps gives 400000.
REFERENCE_TIME FrameDurationOf(const CPatternSettings& settings) {
    const double rate = settings.framesPerSecond > 0.0 ? settings.framesPerSecond : 30.0;
    return static_cast<REFERENCE_TIME>(std::llround(kUnitsPerSecond / rate));
}

}  // namespace

HRESULT MakePatternMediaType(const CPatternSettings& settings, CMediaType* type) {
    if (!IsPatternSize(settings.width, settings.height)) return E_INVALIDARG;
    // YUY2 is top-down whatever the sign; a positive height is what sinks take.
    VIDEOINFOHEADER format = MakeYuy2VideoInfo(settings.width, settings.height);
    format.AvgTimePerFrame = FrameDurationOf(settings);
    // Computed in double and capped at the largest DWORD, since big pictures at high rates exceed
    // 32 bits. 640x480 at 30 fps gives 614400 * 8 * 10000000 / 333333, about 147 million bits per
    // second.
    format.dwBitRate = static_cast<DWORD>(std::min(
        4294967295.0, format.bmiHeader.biSizeImage * 8.0 * kUnitsPerSecond / format.AvgTimePerFrame));
    std::string error;
    return MakeChannelMediaType(&format, sizeof(format), *type, error);
}

HRESULT CPatternSource::Create(const CPatternSettings& settings, IBaseFilter** filter,
                               CPatternSource** made) {
    if (!filter) return E_POINTER;
    *filter = nullptr;
    if (made) *made = nullptr;
    if (!IsPatternSize(settings.width, settings.height)) return E_INVALIDARG;
    HRESULT hr = S_OK;
    auto* source = new (std::nothrow) CPatternSource(settings, &hr);
    if (!source) return E_OUTOFMEMORY;
    // The constructor cannot return a failure, and a pin that could not be allocated never touches
    // hr, so the null pointer is checked separately.
    if (SUCCEEDED(hr) && !source->m_pStream) hr = E_OUTOFMEMORY;
    if (FAILED(hr)) {
        // No reference has been handed out yet, so a plain delete is right here; after the query
        // below the object lives by its reference count.
        delete source;
        return hr;
    }
    hr = source->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter));
    // made carries no reference of its own and is valid only while the caller holds filter.
    if (SUCCEEDED(hr) && made) *made = source;
    return hr;
}

void CPatternSource::Step() {
    if (m_pStream) m_pStream->Step();
}

CPatternSource::CPatternSource(const CPatternSettings& settings, HRESULT* phr)
    : CSource(nullptr, nullptr, CLSID_TavrinPatternSource) {
    // The pin adds itself to the filter, which deletes it.
    m_pStream = new (std::nothrow) CPatternStream(this, settings, phr);
}

CPatternStream::CPatternStream(CPatternSource* source, const CPatternSettings& settings,
                               HRESULT* phr)
    : CSourceStream(nullptr, phr, source, L"Output"),
      m_settings(settings),
      m_frameDuration(FrameDurationOf(settings)) {
    QueryPerformanceFrequency(&m_counterFrequency);
    m_steps.Reset(CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr));
    if (!m_steps.IsOpen() && phr && SUCCEEDED(*phr)) *phr = HRESULT_FROM_WIN32(GetLastError());
}

HRESULT CPatternStream::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                          REFERENCE_TIME* stop, DWORD flags) {
    if (m_settings.pacing == CPatternPacing::OnDemand) {
        const HANDLE handles[2] = {GetRequestHandle(), m_steps.Get()};
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
            return VFW_E_TIMEOUT;
        }
    }
    return CSourceStream::GetDeliveryBuffer(sample, start, stop, flags);
}

HRESULT CPatternStream::GetMediaType(CMediaType* type) {
    return MakePatternMediaType(m_settings, type);
}

HRESULT CPatternStream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    // At least two buffers of one whole picture each, 614400 bytes for 640x480.
    return SetMinimumBuffers(allocator, request, 2, m_settings.width * m_settings.height * 2);
}

HRESULT CPatternStream::OnThreadCreate() {
    m_nextFrame = 0;
    // Steps left over from an earlier run would let frames go unasked.
    while (WaitForSingleObject(m_steps.Get(), 0) == WAIT_OBJECT_0) {
    }
    return S_OK;
}

void CPatternStream::WaitUntilDue() {
    if (m_settings.pacing != CPatternPacing::RealTime || m_settings.framesPerSecond <= 0.0) return;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (m_nextFrame == 0) {
        m_firstFrameTime = now;
        return;
    }
    // Due times count from frame 0, not from the previous frame, so small delays do not add up. At
    // 30 fps frame 45 is due at 1.5 s; if 1.4905 s have passed, the wait is 9.5 ms rounded up to
    // 10. A late frame goes at once.
    const double due = m_nextFrame / m_settings.framesPerSecond;
    const double elapsed = static_cast<double>(now.QuadPart - m_firstFrameTime.QuadPart) /
                           static_cast<double>(m_counterFrequency.QuadPart);
    if (due <= elapsed) return;
    // A pending request (pause, run, stop) ends the wait, so that even a very
    // slow pattern stops at once.
    const DWORD waitMs = static_cast<DWORD>(std::ceil((due - elapsed) * 1000.0));
    WaitForSingleObject(GetRequestHandle(), waitMs);
}

HRESULT CPatternStream::FillBuffer(IMediaSample* sample) {
    // S_FALSE makes the base class end the stream. With a limit of 3, frames 0, 1 and 2 go out and
    // the fourth call ends it. On demand that call also needs a step, because the buffer is
    // fetched first.
    if (m_settings.frameLimit != 0 && m_nextFrame >= m_settings.frameLimit) return S_FALSE;
    WaitUntilDue();

    BYTE* buffer = nullptr;
    HRESULT hr = sample->GetPointer(&buffer);
    if (FAILED(hr)) return hr;
    const long imageBytes = m_settings.width * m_settings.height * 2;
    if (sample->GetSize() < imageBytes) return E_UNEXPECTED;
    DrawTestPattern(m_nextFrame, m_settings.width, m_settings.height, m_settings.width * 2, buffer);

    // Stamps follow from the frame number, whatever the pacing, and each stop equals the next
    // start: at 30 fps frame 2 spans 666666 to 999999.
    REFERENCE_TIME start = m_frameDuration * static_cast<REFERENCE_TIME>(m_nextFrame);
    REFERENCE_TIME stop = start + m_frameDuration;
    sample->SetTime(&start, &stop);
    sample->SetActualDataLength(imageBytes);
    sample->SetSyncPoint(TRUE);
    sample->SetDiscontinuity(m_nextFrame == 0);
    ++m_nextFrame;
    return S_OK;
}
