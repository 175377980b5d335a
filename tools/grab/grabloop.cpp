/*
 * Drives the cycle of request, wait, check and save for each frame, and prints the progress and
 * closing figures. CGrabLoop::Run wraps GrabFrames, which fetches into m_frame; SaveFrame then
 * writes that one frame into the streams and the PNG folder. While a wait or a pause lasts, the
 * hooks' interrupt handle is served through OnInterrupt, and a failure code from there travels up
 * unchanged. kSourceEnded is such a failure code, which GrabFrames turns into success once a frame
 * has been written.
 */
#include "grabloop.h"

#include <cstdio>

#include "channelptr.h"
#include "consoletext.h"
#include "errortext.h"
#include "pngfile.h"
#include "zeroframe.h"

namespace {

// Seconds from an arbitrary start, so only the difference of two calls means something.
double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

HRESULT PauseServing(CGrabHooks& hooks, DWORD milliseconds, std::string& error) {
    const DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to
        // 0x00000010 gives 32 ms.
        const DWORD spent = GetTickCount() - start;
        if (spent >= milliseconds) return S_OK;
        // Asked again each round, so that a handle the hooks change or drop is noticed; with none,
        // the rest of the pause is slept in one go.
        const HANDLE interrupt = hooks.InterruptHandle();
        if (!interrupt) {
            Sleep(milliseconds - spent);
            return S_OK;
        }
        // A served interrupt does not restart the pause: the next round waits only for what is
        // left.
        if (WaitForSingleObject(interrupt, milliseconds - spent) == WAIT_OBJECT_0) {
            const HRESULT hr = hooks.OnInterrupt(error);
            if (FAILED(hr)) return hr;
        }
    }
}

HRESULT RequestFrame(TavrinChannel* channel, CGrabHooks& hooks, unsigned long index, std::string& error) {
    if (TavrinRequestFrame(channel) != TAVRIN_OK) {
        error = ChannelError(channel);
        return E_FAIL;
    }
    return hooks.AfterRequest(index, error);
}

HRESULT AwaitFrame(TavrinChannel* channel, CGrabHooks& hooks, DWORD timeoutMs, TavrinFrame& frame,
                   std::string& error) {
    for (;;) {
        const TavrinStatus status = TavrinWaitFrame(channel, timeoutMs, hooks.InterruptHandle(), &frame);
        if (status == TAVRIN_OK) return S_OK;
        if (status != TAVRIN_INTERRUPTED) {
            error = ChannelError(channel);
            // A time-out has its own code so that a caller can call AwaitFrame again on the same
            // request.
            return status == TAVRIN_E_TIMEOUT ? kFrameTimedOut : E_FAIL;
        }
        const HRESULT served = hooks.OnInterrupt(error);
        if (FAILED(served)) return served;
    }
}

HRESULT FetchFrame(TavrinChannel* channel, CGrabHooks& hooks, unsigned long index, DWORD timeoutMs,
                   TavrinFrame& frame, std::string& error) {
    const HRESULT hr = RequestFrame(channel, hooks, index, error);
    return FAILED(hr) ? hr : AwaitFrame(channel, hooks, timeoutMs, frame, error);
}

HRESULT CGrabLoop::Run(unsigned long frames, DWORD everyMs, DWORD timeoutMs, std::string& error) {
    const HRESULT hr = GrabFrames(frames, everyMs, timeoutMs, error);
    // Whatever follows starts on a line of its own.
    if (m_progressShown) WriteText(stderr, "\n");
    m_progressShown = false;
    return hr;
}

HRESULT CGrabLoop::GrabFrames(unsigned long frames, DWORD everyMs, DWORD timeoutMs,
                              std::string& error) {
    m_result = CGrabResult();
    const double start = Now();
    for (unsigned long index = 0; frames == 0 || index < frames; ++index) {
        if (index > 0 && everyMs > 0) {
            const HRESULT paused = PauseServing(m_hooks, everyMs, error);
            // A pause comes only after a written frame, so the source's end is a success here.
            if (paused == kSourceEnded) return S_OK;
            if (FAILED(paused)) return paused;
        }
        // The request is numbered from 0; messages, file names and the result count from 1.
        HRESULT hr = FetchFrame(m_channel, m_hooks, index, timeoutMs, m_frame, error);
        // The source's end after its last frame: the grab has every frame there is.
        if (hr == kSourceEnded) {
            if (index > 0) return S_OK;
            error = kEndedBeforeFirstFrame;
            return E_FAIL;
        }
        if (SUCCEEDED(hr)) hr = CheckFrameHasPicture(m_frame, index + 1, error);
        if (FAILED(hr)) return hr;
        const double latencyMs = m_frame.latencyUs / 1000.0;
        m_result.latency.Add(latencyMs);

        hr = SaveFrame(index + 1, error);
        if (FAILED(hr)) return hr;
        // Raised only after SaveFrame succeeded, so after a failure this is the number of frames
        // that every output holds whole.
        m_result.frames = index + 1;
        m_hooks.AfterFrameWritten(m_result.frames);
        // Counts alignment bytes too, and the rows that came rather than the padded height.
        m_result.bytes += static_cast<unsigned long long>(m_frame.height) *
                          static_cast<unsigned long long>(m_frame.rowBytes);
        // Renewed with each frame, so that a grab ended early still has the span up to its last
        // frame, pauses included.
        m_result.seconds = Now() - start;
        ShowProgress(index + 1, frames, latencyMs);
    }
    return S_OK;
}

HRESULT CGrabLoop::SaveFrame(unsigned long index, std::string& error) {
    for (CFrameStream* stream : m_streams) {
        // A failure here can leave earlier streams one frame ahead of later ones; the frame is not
        // counted, and CFrameStream::Keep can cut it off.
        const HRESULT hr = stream->Write(m_frame, error);
        if (FAILED(hr)) return hr;
    }
    if (!m_pictures) return S_OK;
    const LONG width = m_frame.width;
    const LONG height = m_frame.height;
    uint64_t bytes = 0;
    // Rows of width * 3 bytes carry no alignment: 640 pixels take 1920 bytes.
    TavrinStatus status = TavrinGetConvertedBytes(&m_frame, TAVRIN_FORMAT_RGB24, width * 3, &bytes);
    if (status == TAVRIN_OK) {
        m_rgb.resize(static_cast<size_t>(bytes));
        status = TavrinConvertFrame(&m_frame, TAVRIN_FORMAT_RGB24, m_rgb.data(), width * 3, bytes);
    }
    if (status != TAVRIN_OK) {
        error = "frame " + std::to_string(index) + " cannot be converted to RGB";
        return E_FAIL;
    }
    return WritePngFile(m_pictures->FramePath(index), m_rgb.data(), width, height, error) ? S_OK
                                                                                          : E_FAIL;
}

void CGrabLoop::ShowProgress(unsigned long done, unsigned long total, double latencyMs) {
    // On a console one line is rewritten in place; into a file or pipe a line
    // goes out for every tenth of the grab, or every ten seconds of an
    // open-ended one, so that logs stay short.
    const std::string count =
        total == 0 ? FormatText("frame %lu", done) : FormatText("frame %lu of %lu", done, total);
    if (IsConsoleStream(stderr)) {
        WriteText(stderr, FormatText("\rgrabbing: %s, latency %.1f ms   ", count.c_str(), latencyMs));
        m_progressShown = true;
    } else if (total == 0 ? done == 1 || Now() - m_lastProgress >= 10.0
                          : done == total || done % ((total + 9) / 10) == 0) {
        // For a known total the step is a tenth rounded up, and so at least 1: 25 frames give a
        // step of 3, with lines at 3, 6 and so on to 24, then at 25.
        WriteText(stderr, FormatText("grabbing: %s, latency %.1f ms\n", count.c_str(), latencyMs));
        m_lastProgress = Now();
    }
    std::fflush(stderr);
}

void PrintGrabFailure(const std::string& error, unsigned long frames, const std::string& destination) {
    if (frames == 0) {
        WriteText(stderr, FormatText("tavrin-grab: error: %s\n", error.c_str()));
    } else {
        WriteText(stderr, FormatText("tavrin-grab: error: %s; the run stopped after %lu frame%s, kept in %s\n",
                                     error.c_str(), frames, frames == 1 ? "" : "s", destination.c_str()));
    }
    std::fflush(stderr);
}

void PrintGrabSummary(const CGrabResult& result, const std::string& source,
                      const std::string& destination, FILE* to) {
    // A grab without a frame has 0 seconds; the tiny divisor keeps the divisions below defined and
    // the rates at 0.
    const double seconds = result.seconds > 0.0 ? result.seconds : 1e-9;
    WriteText(to, FormatText("grabbed %lu frame%s from %s into %s\n", result.frames,
                             result.frames == 1 ? "" : "s", source.c_str(), destination.c_str()));
    WriteText(to, FormatText("request-to-ready latency: mean %.2f ms, p50 %.2f ms, p99 %.2f ms\n",
                             result.latency.Mean(), result.latency.Percentile(50.0),
                             result.latency.Percentile(99.0)));
    // MB means 10^6 bytes: 300 frames of 614400 bytes in 10 s print as 30.0 frames/s and 18.4
    // MB/s.
    WriteText(to, FormatText("rate: %.1f frames/s, %.1f MB/s of frame data over %.2f s\n",
                             result.frames / seconds, result.bytes / seconds / 1e6, result.seconds));
    std::fflush(to);
}
