#include "viewloop.h"

#include <evcode.h>

#include <cstdio>

#include "channelptr.h"
#include "consoletext.h"
#include "errortext.h"
#include "viewmeter.h"

namespace {

// Seconds on a steady clock, for the title's rate.
double Now() { return static_cast<double>(GetTickCount64()) / 1000.0; }

}  // namespace

HRESULT CViewLoop::Run(unsigned long frames, bool hold, DWORD everyMs, DWORD timeoutMs,
                       const std::string& source, std::string& error) {
    HRESULT hr = m_graph->QueryInterface(IID_IMediaEventSink, m_abort.PPV());
    if (FAILED(hr)) {
        error = "the filter graph takes no events: " + DescribeHResult(hr);
        return hr;
    }
    if (TavrinGetLayout(m_channel, &m_layout) != TAVRIN_OK) {
        error = ChannelError(m_channel);
        return E_FAIL;
    }
    const std::wstring title = FormatViewTitle(m_layout.width, m_layout.height, 0.0, 0.0);
    hr = m_window.Open(title, m_layout.width, m_layout.height, *this, error);
    if (FAILED(hr)) return hr;

    const double start = Now();
    hr = ShowFrames(frames, everyMs, timeoutMs, error);
    // A file's video may end before the count its length gave.
    if (hr == kSourceEnded) hr = S_OK;
    if (SUCCEEDED(hr) && hold) {
        m_window.SetTitle(FormatEndedTitle(m_frame.width, m_frame.height, m_shown));
        hr = Hold(error);
    }
    m_window.Close();
    // A user abort is how a view ends when nobody counts its frames.
    if (hr == E_ABORT) {
        error.clear();
        hr = S_OK;
    }
    if (SUCCEEDED(hr)) {
        const double seconds = Now() - start;
        WriteText(stdout, FormatText("showed %lu frame%s from %s over %.2f s\n", m_shown,
                                     m_shown == 1 ? "" : "s", source.c_str(), seconds));
        std::fflush(stdout);
    }
    return hr;
}

HRESULT CViewLoop::ShowFrames(unsigned long frames, DWORD everyMs, DWORD timeoutMs,
                              std::string& error) {
    // A counted view ends on a stall like a grab; an open-ended one is a live
    // picture that waits it out.
    const bool live = frames == 0;
    CViewMeter meter(Now());
    for (unsigned long index = 0; live || index < frames; ++index) {
        if (index > 0 && everyMs > 0) {
            const HRESULT paused = PauseServing(m_hooks, everyMs, error);
            if (FAILED(paused)) return paused;
        }
        HRESULT hr = RequestFrame(m_channel, m_hooks, index, error);
        if (SUCCEEDED(hr)) hr = AwaitFrame(m_channel, m_hooks, timeoutMs, m_frame, error);
        const bool stalled = hr == kFrameTimedOut && live;
        if (stalled) hr = WaitOutStall(timeoutMs, error);
        if (FAILED(hr)) return hr;
        m_window.Show(m_frame);
        ++m_shown;
        if (stalled) {
            // The waiting text goes with the first frame back; the figures
            // start afresh from it.
            meter = CViewMeter(Now());
            m_window.SetTitle(FormatViewTitle(m_frame.width, m_frame.height, 0.0, 0.0));
        } else if (meter.Add(m_frame.latencyUs / 1000.0, Now())) {
            m_window.SetTitle(FormatViewTitle(m_frame.width, m_frame.height,
                                              meter.FramesPerSecond(), meter.LatencyMs()));
        }
    }
    return S_OK;
}

HRESULT CViewLoop::WaitOutStall(DWORD timeoutMs, std::string& error) {
    // The title's count goes on in whole seconds, each a request of its own:
    // a request stands for one wait of its time-out.
    constexpr DWORD kRetryMs = 1000;
    const double since = Now() - timeoutMs / 1000.0;
    for (;;) {
        m_window.SetTitle(FormatWaitingTitle(m_layout.width, m_layout.height, Now() - since));
        if (TavrinRequestFrame(m_channel) != TAVRIN_OK) {
            error = ChannelError(m_channel);
            return E_FAIL;
        }
        const HRESULT hr = AwaitFrame(m_channel, m_hooks, kRetryMs, m_frame, error);
        if (hr != kFrameTimedOut) return hr;
    }
}

HRESULT CViewLoop::Hold(std::string& error) {
    const HANDLE interrupt = m_hooks.InterruptHandle();
    if (!interrupt) return S_OK;
    for (;;) {
        WaitForSingleObject(interrupt, INFINITE);
        const HRESULT hr = m_hooks.OnInterrupt(error);
        if (FAILED(hr) && hr != kSourceEnded) return hr;
    }
}

void CViewLoop::OnWindowClosed() { m_abort->Notify(EC_USERABORT, 0, 0); }
