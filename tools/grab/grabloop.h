// The grab itself: request a frame, wait for it, write it as a PNG file and
// into the streams, as often as asked, with a progress line and the figures
// for the summary.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framestream.h"
#include "latencystats.h"
#include "outputfolder.h"
#include "tavrinconsumer.h"

// What the grab needs from the side that runs the source.
class CGrabHooks {
public:
    virtual ~CGrabHooks() = default;
    // Right after the request for frame index (from 0).
    virtual HRESULT AfterRequest(unsigned long index, std::string& error) = 0;
    // A handle that, when signalled, wants OnInterrupt called; null for none.
    virtual HANDLE InterruptHandle() = 0;
    // A failure ends the grab with error; kSourceEnded ends it with the
    // frames it has, the source's end.
    virtual HRESULT OnInterrupt(std::string& error) = 0;
    // Right after the frames-th frame is written whole into every output.
    virtual void AfterFrameWritten(unsigned long /*frames*/) {}
};

// The waits of every frame loop, which serve the hooks' interrupt while they
// last: a pause of milliseconds between frames, and the next frame, requested
// with its index (from 0) and waited for up to timeoutMs, into frame.
HRESULT PauseServing(CGrabHooks& hooks, DWORD milliseconds, std::string& error);
HRESULT FetchFrame(TavrinChannel* channel, CGrabHooks& hooks, unsigned long index, DWORD timeoutMs,
                   TavrinFrame& frame, std::string& error);
// FetchFrame's two halves, for a loop that asks again after a time-out
// without letting the source go on once more: the request with AfterRequest,
// and the wait, which returns kFrameTimedOut when no frame came in time.
HRESULT RequestFrame(TavrinChannel* channel, CGrabHooks& hooks, unsigned long index, std::string& error);
HRESULT AwaitFrame(TavrinChannel* channel, CGrabHooks& hooks, DWORD timeoutMs, TavrinFrame& frame,
                   std::string& error);
constexpr HRESULT kFrameTimedOut = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
// The source's stream has ended after its last frame (CGrabHooks::OnInterrupt).
constexpr HRESULT kSourceEnded = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
// Why a grab that the source's end stopped before any frame failed.
constexpr char kEndedBeforeFirstFrame[] = "the source ended before its first frame";

struct CGrabResult {
    unsigned long frames = 0;   // frames written
    double seconds = 0.0;       // from the first request to the last frame written
    unsigned long long bytes = 0;  // frame data read out of the region
    CLatencyStats latency;      // request to ready, milliseconds
};

class CGrabLoop {
public:
    // channel has its region open; pictures is the PNG files' folder, or
    // null for none.
    CGrabLoop(TavrinChannel* channel, const COutputFolder* pictures, CGrabHooks& hooks)
        : m_channel(channel), m_pictures(pictures), m_hooks(hooks) {}

    // Each frame goes into stream too; stream has begun.
    void AddStream(CFrameStream& stream) { m_streams.push_back(&stream); }

    // Grabs frames frames (0: until a hook, a stream or the source's end
    // ends it; fewer when the source ends first), everyMs apart, waiting up
    // to timeoutMs for each: a frame that does not come in time, with the
    // source not ended, fails the grab.
    HRESULT Run(unsigned long frames, DWORD everyMs, DWORD timeoutMs, std::string& error);

    const CGrabResult& Result() const { return m_result; }

private:
    HRESULT GrabFrames(unsigned long frames, DWORD everyMs, DWORD timeoutMs, std::string& error);
    HRESULT SaveFrame(unsigned long index, std::string& error);
    void ShowProgress(unsigned long done, unsigned long total, double latencyMs);

    TavrinChannel* m_channel;
    const COutputFolder* m_pictures;
    std::vector<CFrameStream*> m_streams;
    CGrabHooks& m_hooks;
    TavrinFrame m_frame = {sizeof(TavrinFrame), 0, 0, 0, 0, 0, 0, nullptr, 0};
    std::vector<BYTE> m_rgb;
    CGrabResult m_result;
    bool m_progressShown = false;
    double m_lastProgress = 0.0;  // when an open-ended grab last wrote a line into a file or pipe
};

// The last line of a run that failed with error (on standard error): with
// the frames it kept, how many and where.
void PrintGrabFailure(const std::string& error, unsigned long frames, const std::string& destination);

// The closing lines, on to: frames, latency, rate. source says where they
// came from, destination where they went.
void PrintGrabSummary(const CGrabResult& result, const std::string& source,
                      const std::string& destination, FILE* to);
