#pragma once
// A source filter for tests: one output pin "Output" that proposes one media
// type and delivers numbered frames through the runtime's allocator.

#include <functional>
#include <vector>

#include <streams.h>

// What the output pin's IMediaSeeking answers, so a caller can tell that a
// call reached it.
constexpr LONGLONG kTestSourceDuration = 1234567890;
constexpr DWORD kTestSourceCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration |
                                          AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetCurrentPos;

// Called on the streaming thread for frame frameIndex after the sample holds
// its test frame, times and length; may change anything about it (contents,
// length, media type). S_OK delivers it, S_FALSE ends the stream, a failure
// ends it with EC_ERRORABORT.
using TestFrameFiller = std::function<HRESULT(IMediaSample* pSample, LONG frameIndex)>;

struct TestSourceConfig {
    // Frames delivered before end of stream; negative: no end.
    LONG frameLimit = 10;
    // dwTypeSpecificFlags of frame i is fieldFlags[i % size], set through
    // IMediaSample2::SetProperties; empty: not set.
    std::vector<DWORD> fieldFlags;
    // Each frame holds FillTestFrame over the sample size of the media type
    // (the VIDEOINFOHEADER's biSizeImage for variable-size types); then filler,
    // when given, has its say.
    TestFrameFiller filler;
    long bufferCount = 2;
    // A pause before each frame; 0 delivers as fast as downstream takes them.
    DWORD frameIntervalMs = 0;
};

class CTestSourceStream;

class CTestSource : public CSource {
public:
    // The new filter with one reference for the caller.
    static HRESULT Create(const AM_MEDIA_TYPE& mt, const TestSourceConfig& config,
                          CTestSource** ppSource);
    ~CTestSource() override;

    IBaseFilter* Filter() { return static_cast<IBaseFilter*>(this); }
    // The output pin, no reference added.
    IPin* OutputPin();

    // Since the pin last went active: frames that downstream took with S_OK,
    // and the result of the latest delivery.
    LONG FramesDelivered() const;
    HRESULT LastDeliverResult() const;
    // Waits until the streaming thread has finished a stream: end of stream
    // delivered, delivery refused or filling failed.
    bool WaitForStreamEnd(DWORD timeoutMs);
    // The pin's streaming thread exists: between its Active and Inactive.
    bool StreamingThreadExists();

    // What reached the pin's IMediaSeeking::SetPositions.
    LONG SetPositionsCalls() const;
    LONGLONG CurrentPosition() const;
    LONGLONG StopPosition() const;

private:
    CTestSource();

    CTestSourceStream* m_pStream = nullptr;  // deleted by CSource
};
