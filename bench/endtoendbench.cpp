/*
 * Measures how many frames per second reach a consumer along several paths, and relates those
 * rates to each other and to earlier memcpy figures. RunSize does the work for one frame size: it
 * launches the consumer, builds both graphs once and then runs and stops them in turn, round after
 * round. The Measure functions append one figure per kept round to a CaseFigures, so that equal
 * indexes can be compared as the same round. Rows are added only after the last round, and a
 * failing step ends that size with a verdict.
 */
#include "endtoendbench.h"

#include <strmif.h>
#include <uuids.h>
#include <qedit.h>

#include <string>
#include <vector>

#include "benchsizes.h"
#include "benchsource.h"
#include "comptr.h"
#include "consumerprocess.h"
#include "framecopycallback.h"
#include "framesink.h"
#include "graphhelpers.h"
#include "protocolresponder.h"
#include "interleavedtiming.h"
#include "stopwatch.h"
#include "yuy2format.h"

// The runtime's filters, from qedit; their CLSIDs are in strmiids.
extern "C" const CLSID CLSID_SampleGrabber;
extern "C" const CLSID CLSID_NullRenderer;

namespace {

const char kSection[] = "endtoend";
// Several of these case names also name the failing step in the verdicts of RunSize.
const char kTavrinInPlace[] = "Tavrin, consumer reads in place";
const char kTavrinCopy[] = "Tavrin, consumer copies out";
const char kGrabberCopy[] = "Sample Grabber BufferCB copy";
const char kGrabberCount[] = "Sample Grabber count only";
const char kTavrinIdle[] = "Tavrin, nobody asks";
const char kSignalling[] = "signalling only, no graph";
const char kFloor[] = "protocol floor";

// The Tavrin path: source -> sink, the sink's channel named for the consumer.
class CTavrinGraph {
public:
    // Creates the graph and both filters, names the sink's channel and connects the two. The
    // channel name is set before the connection is made.
    HRESULT Build(const CYuy2Format& format, const std::wstring& channelName) {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IGraphBuilder, m_graph.PPV());
        if (FAILED(hr)) return hr;
        hr = CBenchSource::Create(format, &m_source);
        if (FAILED(hr)) return hr;
        // The sink is made directly, not through COM, and starts with no references. Until the
        // query below hands one to m_sink, nothing owns the object, so the failure paths delete it
        // themselves.
        CUnknown* object = CFrameSink::CreateInstance(nullptr, &hr);
        if (!object || FAILED(hr)) {
            delete object;
            return FAILED(hr) ? hr : E_OUTOFMEMORY;
        }
        hr = object->NonDelegatingQueryInterface(IID_IBaseFilter, m_sink.PPV());
        if (FAILED(hr)) {
            delete object;
            return hr;
        }
        CInterfacePtr<IFileSinkFilter> fileSink;
        hr = m_sink->QueryInterface(IID_IFileSinkFilter, fileSink.PPV());
        if (SUCCEEDED(hr)) hr = fileSink->SetFileName(channelName.c_str(), format.MediaType());
        // Success codes other than S_OK also count as failure here and are turned into E_FAIL, so
        // that the caller's FAILED test sees them.
        if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
        hr = ConnectFilters(m_graph.Get(), m_source->Filter(), m_sink.Get());
        // Without a clock the graph does not hold samples back to their time stamps, so the rate
        // shows what the path can carry.
        if (SUCCEEDED(hr)) hr = RemoveClock(m_graph.Get());
        return hr;
    }
    IGraphBuilder* Graph() const { return m_graph.Get(); }
    CBenchSource* Source() const { return m_source.Get(); }

private:
    CInterfacePtr<IGraphBuilder> m_graph;
    CInterfacePtr<CBenchSource> m_source;
    CInterfacePtr<IBaseFilter> m_sink;
};

// The comparison path: source -> Sample Grabber -> Null Renderer.
class CGrabberGraph {
public:
    // Builds the chain step by step; after the first failure the remaining steps are skipped and
    // that error is returned.
    HRESULT Build(const CYuy2Format& format) {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IGraphBuilder, m_graph.PPV());
        if (FAILED(hr)) return hr;
        hr = CBenchSource::Create(format, &m_source);
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IBaseFilter, m_grabberFilter.PPV());
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IBaseFilter, m_renderer.PPV());
        if (SUCCEEDED(hr))
            hr = m_grabberFilter->QueryInterface(IID_ISampleGrabber, m_grabber.PPV());
        if (FAILED(hr)) return hr;
        // The grabber's type is set before connecting, because the grabber uses it to decide which
        // connection it accepts.
        hr = m_grabber->SetMediaType(format.MediaType());
        // With buffering off the grabber keeps no copy of its own, which would add to the cost
        // measured. With one-shot off the graph runs on after the first sample.
        if (SUCCEEDED(hr)) hr = m_grabber->SetBufferSamples(FALSE);
        if (SUCCEEDED(hr)) hr = m_grabber->SetOneShot(FALSE);
        if (SUCCEEDED(hr)) hr = ConnectFilters(m_graph.Get(), m_source->Filter(), m_grabberFilter.Get());
        if (SUCCEEDED(hr)) hr = ConnectFilters(m_graph.Get(), m_grabberFilter.Get(), m_renderer.Get());
        if (SUCCEEDED(hr)) hr = RemoveClock(m_graph.Get());
        return hr;
    }
    // 0: SampleCB, 1: BufferCB. Set while the graph is stopped.
    HRESULT SetCallback(CFrameCopyCallback* callback, LONG which) {
        return m_grabber->SetCallback(callback, which);
    }
    IGraphBuilder* Graph() const { return m_graph.Get(); }
    // Detaches the callback from the grabber. It does nothing if the grabber was never created.
    void Clear() {
        if (m_grabber) m_grabber->SetCallback(nullptr, 0);
    }

private:
    CInterfacePtr<IGraphBuilder> m_graph;
    CInterfacePtr<CBenchSource> m_source;
    CInterfacePtr<IBaseFilter> m_grabberFilter;
    CInterfacePtr<ISampleGrabber> m_grabber;
    CInterfacePtr<IBaseFilter> m_renderer;
};

// The results of one case, with one entry per kept round. A case fills only the vectors it has
// figures for, and AddCase leaves out the optional rows whose vectors are empty.
struct CaseFigures {
    std::vector<double> fps;
    std::vector<double> p50;
    std::vector<double> p99;
    // Samples the source delivered per second meanwhile, most of them unrequested.
    std::vector<double> sourceFps;
    // The consumer's copy of one frame out of the region.
    std::vector<double> copy;
};

// Frames per second that the Sample Grabber's callback sees during a window
// of the running graph, after a short settling time.
HRESULT MeasureGrabber(CGrabberGraph& graph, CFrameCopyCallback& callback, LONG which,
                       double windowSeconds, double& fps) {
    HRESULT hr = graph.SetCallback(&callback, which);
    if (SUCCEEDED(hr)) hr = RunGraph(graph.Graph());
    if (FAILED(hr)) {
        // A failed start can leave some filters running, so the graph is stopped here as well.
        StopGraph(graph.Graph());
        return hr;
    }
    Sleep(100);
    // The callback's counter runs on across rounds and cases, so only the difference between two
    // readings counts. Reading it after the pause leaves out the start-up frames.
    const LONG first = callback.Frames();
    CStopwatch window;
    Sleep(static_cast<DWORD>(windowSeconds * 1000));
    const LONG last = callback.Frames();
    // Sleep can last longer than asked, so the rate uses the measured time: 90 frames in 0.31 s
    // are 290 fps, not the 300 that a nominal 0.3 s would give.
    const double seconds = window.ElapsedSeconds();
    hr = StopGraph(graph.Graph());
    fps = (last - first) / seconds;
    return hr;
}

// Runs the graph for one command to the consumer and stops it again. Frames, seconds and latencies
// come from the consumer's own window, while the source's rate is taken here around the whole
// command, warm-up included. Figures are stored only if keep is set.
HRESULT MeasureTavrin(CTavrinGraph& graph, CConsumerProcess& consumer, ConsumerMode mode,
                      const CYuy2Format& format, const EndToEndPlan& plan, CaseFigures& figures,
                      bool keep, std::string& problem) {
    HRESULT hr = RunGraph(graph.Graph());
    ConsumerControlBlock results = {};
    const LONG deliveredBefore = graph.Source()->FramesDelivered();
    CStopwatch watch;
    if (SUCCEEDED(hr))
        hr = consumer.Measure(mode, format.Width(), format.Height(), plan.warmupFrames,
                              plan.windowSeconds, results);
    const double sourceFps = (graph.Source()->FramesDelivered() - deliveredBefore) / watch.ElapsedSeconds();
    // The graph is stopped whether or not the measurement worked. An earlier error is kept in
    // preference to one from stopping.
    const HRESULT stopped = StopGraph(graph.Graph());
    if (SUCCEEDED(hr)) hr = stopped;
    if (FAILED(hr)) return hr;
    // Failed requests do not end the round; they leave a text that RunSize reports after the last
    // round. A later round with failures replaces it.
    if (results.failures) problem = std::to_string(results.failures) + " failed frame requests";
    // The test for seconds also guards the division. Latencies arrive in seconds and are stored in
    // microseconds: 0.00025 becomes 250.
    if (keep && results.seconds > 0) {
        figures.fps.push_back(results.frames / results.seconds);
        figures.p50.push_back(results.latencyP50 * 1e6);
        figures.p99.push_back(results.latencyP99 * 1e6);
        figures.sourceFps.push_back(sourceFps);
        // The copy time is taken only in the mode that copies, so the in-place case gets no copy
        // row.
        if (mode == kConsumerCopiesOut) figures.copy.push_back(results.copyP50 * 1e6);
    }
    return S_OK;
}

// Samples per second the source gets through the sink while no consumer asks
// for a frame: every sample costs the pin's poll and nothing more.
HRESULT MeasureIdleSink(CTavrinGraph& graph, double windowSeconds, double& samplesPerSecond) {
    HRESULT hr = RunGraph(graph.Graph());
    if (FAILED(hr)) {
        StopGraph(graph.Graph());
        return hr;
    }
    Sleep(100);
    const LONG first = graph.Source()->FramesDelivered();
    CStopwatch window;
    Sleep(static_cast<DWORD>(windowSeconds * 1000));
    const LONG last = graph.Source()->FramesDelivered();
    samplesPerSecond = (last - first) / window.ElapsedSeconds();
    return StopGraph(graph.Graph());
}

// The consumer against a responder that answers each request at once.
HRESULT MeasureSignalling(CConsumerProcess& consumer, const std::string& baseName,
                          const CYuy2Format& format, const EndToEndPlan& plan,
                          CaseFigures& figures, bool keep) {
    // The responder takes the sink's place on the same channel, so the consumer runs the same
    // command as in the in-place case. The Tavrin graph is stopped at this point.
    CProtocolResponder responder;
    HRESULT hr = responder.Start(baseName, format.Width(), format.Height());
    if (FAILED(hr)) return hr;
    ConsumerControlBlock results = {};
    hr = consumer.Measure(kConsumerReadsInPlace, format.Width(), format.Height(),
                          plan.warmupFrames, plan.windowSeconds, results);
    // Stopped before hr is looked at, so the responder has ended on either outcome when the next
    // Tavrin case uses the channel.
    responder.Stop();
    if (FAILED(hr)) return hr;
    // Unlike in MeasureTavrin, a single failed request makes the whole measurement fail.
    if (results.failures) return E_FAIL;
    if (keep && results.seconds > 0) {
        figures.fps.push_back(results.frames / results.seconds);
        figures.p50.push_back(results.latencyP50 * 1e6);
        figures.p99.push_back(results.latencyP99 * 1e6);
    }
    return S_OK;
}

// Adds the rows of one case. With latencies false only the frame rate is written, as for the
// grabber cases, which have no request to time.
void AddCase(CBenchReport& report, const char* caseName, const FrameSize& size,
             const CaseFigures& figures, bool latencies) {
    report.Add(kSection, caseName, size.width, size.height, "frame rate", "fps",
               Summarize(figures.fps));
    if (!latencies) return;
    report.Add(kSection, caseName, size.width, size.height, "latency p50", "us",
               Summarize(figures.p50));
    report.Add(kSection, caseName, size.width, size.height, "latency p99", "us",
               Summarize(figures.p99));
    if (!figures.copy.empty())
        report.Add(kSection, caseName, size.width, size.height, "consumer copy p50", "us",
                   Summarize(figures.copy));
    if (!figures.sourceFps.empty())
        report.Add(kSection, caseName, size.width, size.height, "source samples", "per s",
                   Summarize(figures.sourceFps));
}

// The floor of the hand-off protocol, round by round: per frame, the graph's
// time per sample (the counting Sample Grabber), one copy of the frame into
// the region (the writeframe section's memcpy behind the header) and one bare
// start-to-ready handshake (signalling only), one after the other.
void AddProtocolFloor(CBenchReport& report, const FrameSize& size,
                      const std::vector<double>& graphFps, const std::vector<double>& handshakeFps,
                      const std::vector<double>& tavrinFps) {
    const CBenchReport::Row* copyRow =
        report.Find("writeframe", "memcpy", size.width, size.height, "time");
    // Without the earlier memcpy row there is no copy time, so no floor rows are written.
    if (!copyRow) return;
    // The copy was timed in another section and has no matching rounds, so its median stands in
    // for every round here.
    const double copyMicros = copyRow->value.median;
    std::vector<double> graph, handshake, floorFps, ratio;
    for (size_t r = 0; r < graphFps.size() && r < handshakeFps.size() && r < tavrinFps.size();
         ++r) {
        // A round without a usable rate is left out of all four vectors, which avoids dividing by
        // zero and keeps them equally long.
        if (graphFps[r] <= 0 || handshakeFps[r] <= 0) continue;
        graph.push_back(1e6 / graphFps[r]);
        handshake.push_back(1e6 / handshakeFps[r]);
        // Times add up, rates do not, so the sum is made in microseconds. With 2000 fps for the
        // graph (500 us), a 300 us copy and 5000 handshakes per second (200 us), the floor is 1e6
        // / 1000 = 1000 fps; Tavrin at 800 fps then has the ratio 0.8.
        floorFps.push_back(1e6 / (graph.back() + copyMicros + handshake.back()));
        ratio.push_back(tavrinFps[r] / floorFps.back());
    }
    report.Add(kSection, kFloor, size.width, size.height, "graph per sample", "us",
               Summarize(graph));
    report.Add(kSection, kFloor, size.width, size.height, "frame copy", "us", copyRow->value);
    report.Add(kSection, kFloor, size.width, size.height, "handshake", "us", Summarize(handshake));
    report.Add(kSection, kFloor, size.width, size.height, "frame rate", "fps", Summarize(floorFps));
    report.Add(kSection, "Tavrin in place/protocol floor", size.width, size.height, "ratio", "x",
               Summarize(ratio));
}

void RunSize(CBenchReport& report, const EndToEndPlan& plan, const FrameSize& size) {
    const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
    // Returns void, so "return fail(...)" adds the verdict and leaves RunSize in one statement.
    auto fail = [&](const char* what, HRESULT hr) {
        report.AddVerdict("endtoend " + label + ": " + DescribeFailure(what, hr));
    };
    CYuy2Format format(size.width, size.height);
    const std::wstring channelName = MakeChannelName((L"e2e" + std::to_wstring(size.width)).c_str());
    const std::string baseName = ChannelBaseName(channelName);
    // The process id keeps the control objects of benches running at the same time apart, and the
    // width separates the sizes: process 4242 at width 1920 gives "4242_1920".
    const std::string tag = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(size.width);
    CConsumerProcess consumer;
    // Launched first, so the channel's events exist before the sink or the responder is given the
    // channel.
    HRESULT hr = consumer.Launch(tag, baseName);
    if (FAILED(hr)) return fail("launching the consumer", hr);
    CTavrinGraph tavrin;
    hr = tavrin.Build(format, channelName);
    if (FAILED(hr)) return fail("building the Tavrin graph", hr);
    // Made before the graph that calls it, so that it outlives it.
    CFrameCopyCallback callback(format.FrameBytes());
    CGrabberGraph grabber;
    hr = grabber.Build(format);
    if (FAILED(hr)) return fail("building the Sample Grabber graph", hr);

    CaseFigures inPlace, copyOut, grabberCopy, grabberCount, idle, signalling;
    std::string problem;
    // Round 0 warms every path up and is not kept; the cases take turns in
    // every round, so that a slow phase of the machine hits them alike. The
    // floor's parts run right before and after Tavrin in place, which is
    // measured against them round by round.
    for (int round = 0; round <= plan.repeats; ++round) {
        const bool keep = round > 0;
        double fps = 0;
        hr = MeasureGrabber(grabber, callback, 0, plan.windowSeconds, fps);
        if (FAILED(hr)) return fail(kGrabberCount, hr);
        if (keep) grabberCount.fps.push_back(fps);
        hr = MeasureTavrin(tavrin, consumer, kConsumerReadsInPlace, format, plan, inPlace, keep,
                           problem);
        if (FAILED(hr)) return fail(kTavrinInPlace, hr);
        hr = MeasureSignalling(consumer, baseName, format, plan, signalling, keep);
        if (FAILED(hr)) return fail(kSignalling, hr);
        hr = MeasureTavrin(tavrin, consumer, kConsumerCopiesOut, format, plan, copyOut, keep,
                           problem);
        if (FAILED(hr)) return fail(kTavrinCopy, hr);
        // The same graph as in the counting case, now with BufferCB, so the difference between the
        // two is mainly the copy.
        hr = MeasureGrabber(grabber, callback, 1, plan.windowSeconds, fps);
        if (FAILED(hr)) return fail(kGrabberCopy, hr);
        if (keep) grabberCopy.fps.push_back(fps);
        // fps is reused here for the source's samples per second.
        hr = MeasureIdleSink(tavrin, plan.windowSeconds, fps);
        if (FAILED(hr)) return fail(kTavrinIdle, hr);
        if (keep) idle.sourceFps.push_back(fps);
    }
    grabber.Clear();
    if (!problem.empty()) report.AddVerdict("endtoend " + label + ": " + problem);

    AddCase(report, kTavrinInPlace, size, inPlace, true);
    AddCase(report, kTavrinCopy, size, copyOut, true);
    AddCase(report, kGrabberCopy, size, grabberCopy, false);
    AddCase(report, kGrabberCount, size, grabberCount, false);
    // Written directly and not through AddCase, because this case has a source rate but no frame
    // rate.
    report.Add(kSection, kTavrinIdle, size.width, size.height, "source samples", "per s",
               Summarize(idle.sourceFps));
    AddCase(report, kSignalling, size, signalling, true);

    const double frameBytes = format.FrameBytes();
    const CBenchReport::Row* memcpyRow =
        report.Find("writeframe", "memcpy", size.width, size.height, "bandwidth");
    if (memcpyRow) {
        Summary bound = memcpyRow->value;
        // The bandwidth is in units of 1e9 bytes per second, so this gives frames per second. At
        // 10 and 4147200 bytes per 1920x1080 frame, the bound is about 2411 fps.
        bound.median *= 1e9 / frameBytes;
        bound.min *= 1e9 / frameBytes;
        bound.max *= 1e9 / frameBytes;
        report.Add(kSection, "memcpy bound", size.width, size.height, "frame rate", "fps", bound);
        const double medianBound = bound.median;
        auto boundOver = [&](const std::vector<double>& fps) {
            std::vector<double> r;
            // The bound is divided by the rate, so a larger result means a slower path: 2400 over
            // 800 fps is 3. A rate of zero gives 0 instead of a division by zero.
            for (double f : fps) r.push_back(f > 0 ? medianBound / f : 0);
            return Summarize(r);
        };
        report.Add(kSection, "memcpy bound/Tavrin in place", size.width, size.height, "ratio",
                   "x", boundOver(inPlace.fps));
        report.Add(kSection, "memcpy bound/Tavrin copy out", size.width, size.height, "ratio",
                   "x", boundOver(copyOut.fps));
        report.Add(kSection, "memcpy bound/Sample Grabber", size.width, size.height, "ratio", "x",
                   boundOver(grabberCopy.fps));
    }
    // All three rate vectors have the same type, so a swapped order would compile; it must be
    // graph, handshake, Tavrin.
    AddProtocolFloor(report, size, grabberCount.fps, signalling.fps, inPlace.fps);
    // These are ratios of frame rates, so a value above 1 means that Tavrin delivered more frames
    // than the copying grabber.
    report.Add(kSection, "Tavrin in place/Sample Grabber", size.width, size.height, "ratio", "x",
               Summarize(Ratios(inPlace.fps, grabberCopy.fps)));
    report.Add(kSection, "Tavrin copy out/Sample Grabber", size.width, size.height, "ratio", "x",
               Summarize(Ratios(copyOut.fps, grabberCopy.fps)));
}

}  // namespace

// Sizes run one after another, each with its own consumer and graphs, which are gone before the
// next size starts. The calling thread must have COM initialised, since the graphs are made with
// CoCreateInstance.
void RunEndToEndBench(CBenchReport& report, const EndToEndPlan& plan) {
    for (const FrameSize& size : kEndToEndSizes) RunSize(report, plan, size);
}
