// Stop of the sink while the streaming thread copies large frames, and end
// of stream while the graph stops. Bounded loops; a watchdog turns a deadlock
// into a failed run.

#include <gtest/gtest.h>

#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <evcode.h>

#include <atomic>
#include <string>
#include <thread>

#include "grapheventqueue.h"
#include "largeframestream.h"
#include "sinkgraph.h"
#include "testprocess.h"
#include "videotype.h"

namespace {

TEST_F(LargeFrameStream, StopDuringFrameCopiesNeitherDeadlocksNorCutsAFrame) {
    CWatchdog watchdog(kWatchdogMs, "Stop during frame copies");
    ASSERT_EQ(m_graph.FileSink()->SetFileName(m_name.c_str(), &m_type), S_OK);
    for (int cycle = 0; cycle < 300 && !HasFailure(); ++cycle) {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle);
        StartStreaming(cycle);
        if (HasFailure()) break;
        // The sink's own Stop, while the source goes on delivering.
        ASSERT_EQ(m_graph.SinkFilter()->Stop(), S_OK);
        ExpectNoFrameAfterwards();
    }
}

// Ends the stream on the pin, over and over, until it goes out of scope.
class CEndOfStreamThread {
public:
    explicit CEndOfStreamThread(IPin* pin) : m_thread([this, pin] {
        while (!m_done) pin->EndOfStream();
    }) {}
    ~CEndOfStreamThread() {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// With the graph's own handling of EC_COMPLETE (it counts the renderers that
// completed) and without it (each filter's event is queued as it comes).
class EndOfStreamDuringStop : public ::testing::TestWithParam<bool> {};

TEST_P(EndOfStreamDuringStop, NeverDeadlocks) {
    CWatchdog watchdog(kWatchdogMs, "end of stream during Stop");
    CMediaType type = MakeYuy2Type(64, 48);
    TestSourceConfig config;
    config.frameLimit = 2;
    CSinkGraph graph;
    ASSERT_EQ(graph.Build(type, config), S_OK);
    ASSERT_EQ(graph.Connect(&type), S_OK);
    const std::wstring name = UniqueChannelName(L"eos");
    CConsumerEvents events(name, true);
    ASSERT_EQ(graph.FileSink()->SetFileName(name.c_str(), &type), S_OK);
    SetEvent(events.Start());
    const bool graphHandlesCompletion = GetParam();
    if (!graphHandlesCompletion) {
        ASSERT_EQ(graph.Events()->CancelDefaultHandling(EC_COMPLETE), S_OK);
    }

    // Besides the source's own end of stream after two frames, a second thread
    // keeps ending the stream, so that ends of stream meet Stop's closing of
    // the channel as often as possible.
    CEndOfStreamThread ender(graph.SinkPin());
    int completions = 0;
    for (int cycle = 0; cycle < 300; ++cycle) {
        ASSERT_TRUE(SUCCEEDED(graph.Control()->Run()));
        if (cycle % 2) graph.Source()->WaitForStreamEnd(kFrameTimeoutMs);
        ASSERT_TRUE(SUCCEEDED(graph.Control()->Stop()));
        completions += CountGraphEvents(graph.Events(), EC_COMPLETE);
    }
    EXPECT_GT(completions, 0);
    EXPECT_LE(completions, 300) << "at most one EC_COMPLETE per run";
}

INSTANTIATE_TEST_SUITE_P(Completion, EndOfStreamDuringStop, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("HandledByGraph") : std::string("PassedThrough");
                         });

}  // namespace
