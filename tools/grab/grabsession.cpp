#include "grabsession.h"

#include <amvideo.h>

#include <cstdio>

#include "consoletext.h"
#include "errortext.h"
#include "readerprocess.h"
#include "scopedhandle.h"
#include "viewloop.h"

int CGrabSession::Run() {
    std::string error;
    const HRESULT hr = Execute(error);
    Shutdown();
    if (SUCCEEDED(hr)) return 0;
    KeepFrames();
    if (hr == kStreamClosed) {
        WriteText(stderr, FormatText("tavrin-grab: %s after %lu frame%s; the grab stopped\n", error.c_str(),
                                     m_framesWritten, m_framesWritten == 1 ? "" : "s"));
        return kExitStreamClosed;
    }
    if (!error.empty()) PrintGrabFailure(error, m_framesWritten, Destination());
    return kExitFailed;
}

void CGrabSession::KeepFrames() {
    // The streams first: a file of theirs may lie in a folder made for the pictures.
    for (CFrameStream* stream : m_streams) stream->Keep(m_framesWritten);
    m_output.Keep(m_framesWritten);
}

namespace {

const char kInterruptedBeforeGrab[] = "interrupted by Ctrl+C before the grab began";
const char kInterruptedBeforeFrame[] = "interrupted by Ctrl+C before the first frame";

}  // namespace

HRESULT CGrabSession::Execute(std::string& error) {
    // A press as the process started: nothing is made.
    if (m_consoleBreak.Requested()) {
        error = kInterruptedBeforeGrab;
        return E_ABORT;
    }
    m_feed = MakeFrameFeed(m_options);
    if (!m_feed) {
        error = "out of memory";
        return E_OUTOFMEMORY;
    }
    HRESULT hr = m_feed->CheckArguments(error);
    if (SUCCEEDED(hr) && m_options.writePictures) hr = m_output.Prepare(m_options.outDir, m_options.overwrite, error);
    if (SUCCEEDED(hr)) hr = OpenStreams(error);
    if (FAILED(hr)) return hr;
    if (!m_channel.New()) {
        error = "out of memory";
        return E_OUTOFMEMORY;
    }
    const std::string module = NarrowText(m_options.module.c_str());
    CInterfacePtr<IUnknown> sink;
    const TavrinStatus status =
        TavrinCreateSink(m_channel.Get(), module.empty() ? nullptr : module.c_str(), &sink);
    if (status != TAVRIN_OK) {
        error = ChannelError(m_channel.Get());
        if (status == TAVRIN_E_NOT_REGISTERED) error += ", or pass --module PATH to load it unregistered";
        return E_FAIL;
    }
    hr = sink->QueryInterface(IID_IBaseFilter, m_sink.PPV());
    if (FAILED(hr)) {
        error = "the sink is no filter: " + DescribeHResult(hr);
        return hr;
    }
    if (TavrinCreateChannel(m_channel.Get()) != TAVRIN_OK) {
        error = ChannelError(m_channel.Get());
        return E_FAIL;
    }
    hr = BuildGraph(error);
    if (SUCCEEDED(hr)) hr = BeginStreams(error);
    // A Ctrl+C while the graph was built, whatever step it ended.
    if (m_consoleBreak.Requested()) {
        error = kInterruptedBeforeGrab;
        return E_ABORT;
    }
    if (FAILED(hr)) return hr;

    // A grab of a file ends with its video at the latest, whose frames its
    // length only estimates.
    const unsigned long frames = m_options.frames;
    if (m_feed->FrameCount() != 0 && frames > m_feed->FrameCount()) {
        WriteText(stderr, FormatText("tavrin-grab: the file holds only %lu frame%s; grabbing all of them\n",
                                     m_feed->FrameCount(), m_feed->FrameCount() == 1 ? "" : "s"));
    }
    if (m_options.view) return ShowHere(frames, error);
    return m_options.readerProcess ? GrabInReader(frames, error) : GrabHere(frames, error);
}

HRESULT CGrabSession::BuildGraph(std::string& error) {
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGraphBuilder, m_graph.PPV());
    if (SUCCEEDED(hr)) hr = m_graph->QueryInterface(IID_IMediaControl, m_control.PPV());
    if (SUCCEEDED(hr)) hr = m_graph->QueryInterface(IID_IMediaEventSink, m_abort.PPV());
    if (FAILED(hr)) {
        error = "cannot make a filter graph: " + DescribeHResult(hr);
        return hr;
    }
    m_consoleBreak.Watch(m_abort.Get());
    hr = m_events.Attach(m_graph.Get(), m_channel.Get(), error);
    if (FAILED(hr)) return hr;

    hr = m_feed->Build(m_graph.Get(), error);
    if (FAILED(hr)) return hr;

    hr = m_graph->AddFilter(m_sink.Get(), L"Tavrin sink");
    if (FAILED(hr)) {
        error = "cannot add the sink to the graph: " + DescribeHResult(hr);
        return hr;
    }
    // The consumer's order: events made, channel named with the format, then
    // the connection, then the graph runs. A feed whose picture only the
    // graph builder's decoders tell is connected first, to the sink that has
    // no format yet and so takes any picture it can lay, and named after it.
    hr = m_feed->ConnectSink(m_graph.Get(), m_sink.Get(), error);
    if (FAILED(hr)) return hr;
    const bool connected = hr == S_OK;
    const CMediaType& type = m_feed->MediaType();
    if (TavrinNameChannelVideoInfo(m_channel.Get(), m_sink.Get(), type.Format(),
                                   type.FormatLength()) != TAVRIN_OK ||
        (!connected && TavrinConnectSink(m_channel.Get(), m_sink.Get(), m_feed->OutputPin()) != TAVRIN_OK)) {
        error = ChannelError(m_channel.Get());
        return E_FAIL;
    }
    hr = m_feed->Cue(m_graph.Get(), error);
    if (FAILED(hr)) return hr;

    hr = m_control->Run();
    if (FAILED(hr)) {
        error = "cannot run the filter graph: " + DescribeHResult(hr);
        return hr;
    }
    hr = m_feed->Start(m_events, error);
    if (FAILED(hr)) return hr;
    if (TavrinOpenRegion(m_channel.Get()) != TAVRIN_OK) {
        error = ChannelError(m_channel.Get());
        // A sink that refused the channel posted why before Run returned.
        std::string refusal;
        if (FAILED(m_events.Drain(nullptr, refusal))) error = refusal;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CGrabSession::OpenStreams(std::string& error) {
    const struct {
        const std::wstring& path;
        CFrameStream& stream;
    } wanted[] = {{m_options.y4mPath, m_y4m}, {m_options.rawPath, m_raw}};
    for (const auto& w : wanted) {
        if (w.path.empty()) continue;
        m_streams.push_back(&w.stream);
        const HRESULT hr = w.stream.Open(w.path, m_options.overwrite, error);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CGrabSession::BeginStreams(std::string& error) {
    TavrinLayout layout = {sizeof(TavrinLayout), 0, 0, 0};
    if (TavrinGetLayout(m_channel.Get(), &layout) != TAVRIN_OK) {
        error = ChannelError(m_channel.Get());
        return E_FAIL;
    }
    // Every feed's type has a VIDEOINFOHEADER block (framefeed.h).
    const auto* format = reinterpret_cast<const VIDEOINFOHEADER*>(m_feed->MediaType().Format());
    // A missing format block gives a frame time of 0 instead of a read through null.
    const CFrameRate rate = FrameRateOf(format ? format->AvgTimePerFrame : 0);
    for (CFrameStream* stream : m_streams) {
        const HRESULT hr = stream->Begin(layout, rate, error);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Joins the parts with " and ": a picture folder X and a Y4M stream Y give "X and Y (Y4M)".
std::string CGrabSession::Destination() const {
    std::string destination;
    const auto add = [&destination](const std::string& part) {
        destination += (destination.empty() ? "" : " and ") + part;
    };
    if (m_options.writePictures) add(NarrowText(m_output.Path().c_str()));
    for (const CFrameStream* stream : m_streams) {
        add(stream->Output().Name() + (stream->Kind() == CStreamKind::Y4m ? " (Y4M)" : " (raw YUY2)"));
    }
    return destination;
}

HRESULT CGrabSession::GrabHere(unsigned long frames, std::string& error) {
    CGrabLoop loop(m_channel.Get(), m_options.writePictures ? &m_output : nullptr, *this);
    bool standardOutput = false;
    for (CFrameStream* stream : m_streams) {
        loop.AddStream(*stream);
        standardOutput = standardOutput || stream->Output().IsStandardOutput();
    }
    HRESULT hr = loop.Run(frames, m_options.everyMs, m_options.timeoutMs, error);
    m_framesWritten = loop.Result().frames;
    // A video that ended before the frames asked for and before the frames
    // its file's length announces: a stream that its sound outlasts, or a
    // file cut short.
    const bool ended = frames == 0 || m_framesWritten < frames;
    if (SUCCEEDED(hr) && ended && m_framesWritten < m_feed->FrameCount()) {
        WriteText(stderr, FormatText("tavrin-grab: the video ended after %lu of the %lu frames the file announces\n",
                                     m_framesWritten, m_feed->FrameCount()));
    }
    // Ctrl+C ends the grab with the frames it has; with none it is no success.
    if (hr == E_ABORT) {
        if (m_framesWritten == 0) {
            error = kInterruptedBeforeFrame;
            return hr;
        }
        error.clear();
        hr = S_OK;
    }
    // Nothing but the stream may reach standard output.
    if (SUCCEEDED(hr)) {
        PrintGrabSummary(loop.Result(), m_feed->Description(), Destination(),
                         standardOutput ? stderr : stdout);
    }
    return hr;
}

HRESULT CGrabSession::ShowHere(unsigned long frames, std::string& error) {
    // Without a count, a file is shown to its end and its last frame held.
    const bool hold = frames == 0 && m_feed->FrameCount() != 0;
    CViewLoop loop(m_channel.Get(), *this, m_graph.Get());
    // A 120-frame file without a count is passed as 120 with hold set; a live source without one
    // is passed as 0 with hold clear.
    return loop.Run(hold ? m_feed->FrameCount() : frames, hold, m_options.everyMs,
                    m_options.timeoutMs, m_feed->Description(), error);
}

HRESULT CGrabSession::GrabInReader(unsigned long frames, std::string& error) {
    // A file plays one frame per request, so the reader says when it asked.
    CKernelHandle advance, advanced;
    std::string advanceName;
    if (m_feed->AdvancesOnRequest()) {
        advanceName = FormatText("TavrinGrab-Advance-%lu-%lu", GetCurrentProcessId(), GetTickCount());
        const std::string advancedName = AdvancedEventName(advanceName);
        advance.Reset(CreateEventA(nullptr, FALSE, FALSE, advanceName.c_str()));
        if (advance.IsOpen()) advanced.Reset(CreateEventA(nullptr, FALSE, FALSE, advancedName.c_str()));
        if (!advanced.IsOpen()) {
            error = "cannot create the event " + (advance.IsOpen() ? advancedName : advanceName) + ": " +
                    DescribeWin32Error(GetLastError());
            return E_FAIL;
        }
    }
    CGrabOptions readerOptions = m_options;
    readerOptions.frames = frames;
    const char* baseName = nullptr;
    TavrinLayout layout = {sizeof(TavrinLayout), 0, 0, 0};
    if (TavrinGetBaseName(m_channel.Get(), &baseName) != TAVRIN_OK ||
        TavrinGetLayout(m_channel.Get(), &layout) != TAVRIN_OK) {
        error = "cannot read the channel's base name and layout";
        return E_FAIL;
    }
    CReaderShare share;
    CReaderProcess reader;
    HRESULT hr = share.Create(error);
    if (SUCCEEDED(hr)) hr = reader.Start(readerOptions, baseName, layout, m_output.Path(), advanceName, share, error);
    if (SUCCEEDED(hr)) hr = ServeReader(reader, share, advance.Get(), advanced.Get(), error);
    // The frames are those the reader counted as written whole.
    reader.Terminate();
    m_framesWritten = share.FramesWritten();
    // The reader, asked to stop, has ended its grab with its summary.
    if (hr == E_ABORT || hr == kSourceEnded) {
        if (m_framesWritten > 0) return S_OK;
        error = hr == E_ABORT ? kInterruptedBeforeFrame : kEndedBeforeFirstFrame;
        hr = E_FAIL;
    }
    return hr;
}

HRESULT CGrabSession::ServeReader(CReaderProcess& reader, CReaderShare& share, HANDLE advance,
                                  HANDLE advanced, std::string& error) {
    unsigned long advancedFrames = 0;
    HRESULT stopping = S_OK;
    for (;;) {
        HANDLE handles[3] = {reader.Handle(), m_events.Handle(), advance};
        const DWORD count = advance ? 3 : 2;
        const DWORD waited = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
        if (waited == WAIT_OBJECT_0) {
            if (reader.ExitCode() == 0) return stopping;
            error.clear();
            return E_FAIL;
        }
        HRESULT hr = S_OK;
        if (waited == WAIT_OBJECT_0 + 1) {
            hr = OnInterrupt(error);
            // Ctrl+C, or the source's end: the reader ends its grab as after
            // its last frame, and the source is served until it has.
            if (hr == E_ABORT || hr == kSourceEnded) {
                share.RequestStop();
                if (stopping == S_OK) stopping = hr;
                hr = S_OK;
            }
        } else if (waited == WAIT_OBJECT_0 + 2) {
            hr = m_feed->Advance(advancedFrames++, m_events, error);
            if (SUCCEEDED(hr) && !SetEvent(advanced)) {
                error = "cannot signal the reader process: " + DescribeWin32Error(GetLastError());
                hr = E_FAIL;
            }
        } else {
            error = "cannot wait for the reader process: " + DescribeWin32Error(GetLastError());
            hr = E_FAIL;
        }
        if (FAILED(hr)) return hr;
    }
}

// Called with the request's index; does in this process what the advance event does for a reader
// process.
HRESULT CGrabSession::AfterRequest(unsigned long index, std::string& error) {
    return m_feed->AdvancesOnRequest() ? m_feed->Advance(index, m_events, error) : S_OK;
}

HANDLE CGrabSession::InterruptHandle() { return m_events.Handle(); }

HRESULT CGrabSession::OnInterrupt(std::string& error) {
    bool completed = false;
    const HRESULT hr = m_events.Drain(&completed, error);
    if (FAILED(hr)) return hr;
    if (!completed) return S_OK;
    if (m_feed->EndsWithItsStream()) return kSourceEnded;
    error = "the source ended its stream before the grab was done";
    return E_FAIL;
}

void CGrabSession::Shutdown() {
    m_consoleBreak.Watch(nullptr);
    m_abort.Release();
    if (m_control) m_control->Stop();
    m_control.Release();
    m_feed.reset();
    m_graph.Release();
    // The sink deletes its backing file as it goes; the working folder follows.
    m_sink.Release();
    m_channel.Reset();
}
