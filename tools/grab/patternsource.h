// The built-in video source: a DirectShow source filter whose one output pin
// delivers test-pattern frames (testpattern.h) as fixed-size YUY2 samples.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "scopedhandle.h"
#include "streams.h"

// {A3FF38E9-F67C-484B-A560-6C2307EFEAE8}: the class the filter reports; it
// is made in process only, never registered.
extern const CLSID CLSID_TavrinPatternSource;

// When the source delivers its next frame.
enum class CPatternPacing {
    // Frame n no earlier than n / framesPerSecond after frame 0, like a camera.
    RealTime,
    // One frame for each call of CPatternSource::Step.
    OnDemand,
    // As fast as downstream takes them.
    Free,
};

struct CPatternSettings {
    LONG width = 640;
    LONG height = 480;
    // Frame rate of the time stamps, and of the delivery in real time.
    double framesPerSecond = 30.0;
    CPatternPacing pacing = CPatternPacing::RealTime;
    // Ends the stream after this many frames; 0 for an endless stream.
    unsigned long frameLimit = 0;
};

// The media type the source offers for settings: video, YUY2,
// FORMAT_VideoInfo, fixed-size samples of width * height * 2 bytes.
HRESULT MakePatternMediaType(const CPatternSettings& settings, CMediaType* type);

class CPatternStream;

class CPatternSource : public CSource {
public:
    // A new source with one reference, handed out as its IBaseFilter; source,
    // when given, receives the same object for Step.
    static HRESULT Create(const CPatternSettings& settings, IBaseFilter** filter,
                          CPatternSource** source = nullptr);

    // With CPatternPacing::OnDemand: lets one more frame go.
    void Step();

private:
    CPatternSource(const CPatternSettings& settings, HRESULT* phr);

    CPatternStream* m_pStream = nullptr;  // deleted by CSource
};

class CPatternStream : public CSourceStream {
public:
    CPatternStream(CPatternSource* source, const CPatternSettings& settings, HRESULT* phr);

    HRESULT GetMediaType(CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    // On demand, a buffer only once a step allows the next frame; a request
    // to the worker (run, stop) ends the wait with VFW_E_TIMEOUT, which sends
    // the delivery loop to serve it without a frame.
    HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                              DWORD flags) override;

    void Step() { ReleaseSemaphore(m_steps.Get(), 1, nullptr); }

protected:
    HRESULT FillBuffer(IMediaSample* sample) override;
    HRESULT OnThreadCreate() override;

private:
    // Waits until frame m_nextFrame is due, or a request for the worker comes.
    void WaitUntilDue();

    const CPatternSettings m_settings;
    const REFERENCE_TIME m_frameDuration;  // 100 ns units
    CKernelHandle m_steps;  // semaphore: frames allowed on demand and not yet delivered
    unsigned long m_nextFrame = 0;
    LARGE_INTEGER m_firstFrameTime = {};  // performance counter at frame 0
    LARGE_INTEGER m_counterFrequency = {};
};
