// Sequences of consumer and graph calls that real consumers and graphs bring
// about. Each ends in the check that matters: the next request is answered
// with a whole frame from the region the consumer holds, or the call that
// could not work returned a failure. Frames never stop silently.

#include <gtest/gtest.h>

#include <windows.h>
#include <strmif.h>
#include <control.h>

#include <memory>
#include <string>

#include "mapviewfailure.h"
#include "positionpin.h"
#include "regionframe.h"
#include "sinkgraph.h"
#include "sinktestutil.h"
#include "testframe.h"
#include "videotype.h"

namespace {

const LONG kWidth = 64;
const LONG kHeight = 48;
const LONG kFrameBytes = kWidth * 2 * kHeight;
// A frame that does not come within this fails the test instead of hanging it.
const DWORD kAnswerMs = 20000;
// How long a request that must stay pending is watched.
const DWORD kPendingMs = 300;
const DWORD kWatchdogMs = 240000;

// One consumer of one channel name: its events, and the view of the region it
// maps once and keeps.
struct CConsumer {
    explicit CConsumer(const wchar_t* tag) : name(UniqueChannelName(tag)), events(name) {}
    const std::wstring name;
    CConsumerEvents events;
    CRegionView view;
};

class SinkSequence;
struct SequenceCase {
    const char* name;
    void (SinkSequence::*run)();
};

class SinkSequence : public ::testing::TestWithParam<SequenceCase> {
public:
    void ViewKeptAcrossStopAndRun();
    void ViewKeptAcrossPauseStopPause();
    void RenameToTheSameNameWhileRunning();
    void RenameToANewNameWhileRunning();
    void RequestWhileStoppedIsAnsweredAfterRun();
    void RequestDuringStopIsAnswered();
    void RegionThatCannotBeViewedKeepsTheSourceDelivering();
    void RenameToARegionThatCannotBeViewedIsReported();
    void ShortFormatBlockIsRefusedAndChangesNothing();
    void HugeSampleSizeIsRefusedBeforeAnyFileGrows();
    void PinConnectedWithoutAllocatorPausesAndStops();
    void SampleSizeSmallerThanThePictureBoundsTheRows();

protected:
    void SetUp() override {
        m_type = MakeYuy2Type(kWidth, kHeight);
        TestSourceConfig config;
        config.frameLimit = -1;
        config.frameIntervalMs = 2;
        ASSERT_EQ(m_graph.Build(m_type, config), S_OK);
        ASSERT_EQ(m_graph.Connect(&m_type), S_OK);
        m_consumer.reset(new CConsumer(L"seq"));
        ASSERT_TRUE(m_consumer->events.Valid());
    }

    HRESULT Name(const CConsumer& consumer, const AM_MEDIA_TYPE* pmt) {
        return m_graph.FileSink()->SetFileName(consumer.name.c_str(), pmt);
    }
    void Run() { ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Run())); }
    void Pause() { ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Pause())); }
    void Stop() { ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Stop())); }
    void MapRegion(CConsumer& consumer) { ASSERT_TRUE(consumer.view.Open(consumer.name)); }

    // Names the channel with the source's format, runs the graph, maps the
    // region and takes a first frame.
    void StartConsumer(CConsumer& consumer) {
        ASSERT_EQ(Name(consumer, &m_type), S_OK);
        Run();
        MapRegion(consumer);
        ExpectAnswered(consumer);
    }

    void Request(const CConsumer& consumer) {
        consumer.events.TakeReady();
        SetEvent(consumer.events.Start());
    }
    // The request made (by default now) is answered, and the consumer's view
    // holds a whole frame of the source.
    void ExpectAnswered(const CConsumer& consumer, bool requested = false) {
        ASSERT_NE(consumer.view.Data(), nullptr) << "the consumer holds no view";
        if (!requested) Request(consumer);
        ASSERT_EQ(WaitForSingleObject(consumer.events.Ready(), kAnswerMs), WAIT_OBJECT_0)
            << "the request was not answered";
        LONG index = -1;
        std::string why;
        EXPECT_TRUE(ReadRegionFrame(consumer.view.Data(), kWidth, kHeight, &index, &why)) << why;
    }
    // Nothing is announced, and the request stays signalled for the sink.
    void ExpectPending(const CConsumer& consumer) {
        EXPECT_EQ(WaitForSingleObject(consumer.events.Ready(), kPendingMs), static_cast<DWORD>(WAIT_TIMEOUT))
            << "announced";
        EXPECT_TRUE(consumer.events.TakeStart()) << "the sink took the request";
        SetEvent(consumer.events.Start());
    }
    std::wstring CurrentName() {
        LPOLESTR name = nullptr;
        EXPECT_EQ(m_graph.FileSink()->GetCurFile(&name, nullptr), S_OK);
        const std::wstring copy = name ? name : L"";
        CoTaskMemFree(name);
        return copy;
    }

    CMediaType m_type;
    CSinkGraph m_graph;
    std::unique_ptr<CConsumer> m_consumer;
};

void SinkSequence::ViewKeptAcrossStopAndRun() {
    StartConsumer(*m_consumer);
    for (int cycle = 0; cycle < 50 && !HasFatalFailure(); ++cycle) {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle);
        Stop();
        Run();
        ExpectAnswered(*m_consumer);
    }
}

void SinkSequence::ViewKeptAcrossPauseStopPause() {
    ASSERT_EQ(Name(*m_consumer, &m_type), S_OK);
    Pause();
    MapRegion(*m_consumer);
    ExpectAnswered(*m_consumer);
    Stop();
    Pause();
    ExpectAnswered(*m_consumer);
}

void SinkSequence::RenameToTheSameNameWhileRunning() {
    StartConsumer(*m_consumer);
    for (int rename = 0; rename < 10 && !HasFatalFailure(); ++rename) {
        ASSERT_EQ(Name(*m_consumer, &m_type), S_OK);
        ExpectAnswered(*m_consumer);
    }
}

void SinkSequence::RenameToANewNameWhileRunning() {
    StartConsumer(*m_consumer);
    CConsumer next(L"seqnext");
    ASSERT_TRUE(next.events.Valid());
    ASSERT_EQ(Name(next, &m_type), S_OK);
    MapRegion(next);
    ExpectAnswered(next);
    // The old name's consumer is no longer served.
    Request(*m_consumer);
    EXPECT_EQ(WaitForSingleObject(m_consumer->events.Ready(), kPendingMs), static_cast<DWORD>(WAIT_TIMEOUT));
    ExpectAnswered(next);
}

void SinkSequence::RequestWhileStoppedIsAnsweredAfterRun() {
    StartConsumer(*m_consumer);
    Stop();
    Request(*m_consumer);
    ExpectPending(*m_consumer);
    Run();
    ExpectAnswered(*m_consumer, true);
}

void SinkSequence::RequestDuringStopIsAnswered() {
    StartConsumer(*m_consumer);
    for (int cycle = 0; cycle < 20 && !HasFatalFailure(); ++cycle) {
        // Answered before the graph stops or after it runs again, never lost.
        Request(*m_consumer);
        Stop();
        Run();
        ExpectAnswered(*m_consumer, true);
    }
}

void SinkSequence::RegionThatCannotBeViewedKeepsTheSourceDelivering() {
    {
        CMapViewFailure failure;
        ASSERT_TRUE(failure.Active());
        ASSERT_EQ(Name(*m_consumer, &m_type), S_OK);
        // The graph's Run reports the channel that did not open; the graph
        // stays stopped, its filters paused, the source delivering.
        EXPECT_EQ(m_graph.Control()->Run(), HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY));
        Request(*m_consumer);
        ExpectPending(*m_consumer);
        const LONG before = m_graph.Source()->FramesDelivered();
        Sleep(100);
        EXPECT_GT(m_graph.Source()->FramesDelivered(), before) << "the source must go on delivering";
        EXPECT_EQ(m_graph.Source()->LastDeliverResult(), S_OK);
    }
    // The graph's next Run opens the channel and answers the request that waited.
    ASSERT_EQ(m_graph.Control()->Run(), S_OK);
    MapRegion(*m_consumer);
    ExpectAnswered(*m_consumer, true);
}

void SinkSequence::RenameToARegionThatCannotBeViewedIsReported() {
    StartConsumer(*m_consumer);
    CConsumer next(L"seqnoview");
    ASSERT_TRUE(next.events.Valid());
    {
        CMapViewFailure failure;
        ASSERT_TRUE(failure.Active());
        EXPECT_EQ(Name(next, &m_type), HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY))
            << "the channel the consumer will wait on did not open";
        EXPECT_EQ(CurrentName(), next.name);
        Request(next);
        ExpectPending(next);
    }
    ASSERT_EQ(m_graph.SinkFilter()->Run(0), S_OK);
    MapRegion(next);
    ExpectAnswered(next, true);
}

void SinkSequence::ShortFormatBlockIsRefusedAndChangesNothing() {
    StartConsumer(*m_consumer);
    CConsumer other(L"seqshort");
    AM_MEDIA_TYPE shortBlock = m_type;
    shortBlock.cbFormat = 60;
    EXPECT_EQ(Name(other, &shortBlock), E_INVALIDARG);
    AM_MEDIA_TYPE noBlock = m_type;
    noBlock.pbFormat = nullptr;
    EXPECT_EQ(Name(other, &noBlock), E_INVALIDARG);
    EXPECT_EQ(CurrentName(), m_consumer->name);
    EXPECT_EQ(GetFileAttributesW(other.name.c_str()), INVALID_FILE_ATTRIBUTES);
    ExpectAnswered(*m_consumer);
}

void SinkSequence::HugeSampleSizeIsRefusedBeforeAnyFileGrows() {
    StartConsumer(*m_consumer);
    CConsumer other(L"seqhuge");
    CMediaType huge = m_type;
    huge.SetSampleSize(0xC0000000u);
    EXPECT_EQ(Name(other, &huge), E_INVALIDARG);
    EXPECT_EQ(GetFileAttributesW(other.name.c_str()), INVALID_FILE_ATTRIBUTES) << "no file was made";
    EXPECT_EQ(Name(*m_consumer, &huge), E_INVALIDARG);
    EXPECT_EQ(CurrentName(), m_consumer->name);
    ExpectAnswered(*m_consumer);
}

void SinkSequence::PinConnectedWithoutAllocatorPausesAndStops() {
    ASSERT_EQ(m_graph.Graph()->Disconnect(m_graph.SinkPin()), S_OK);
    ASSERT_EQ(m_graph.Graph()->Disconnect(m_graph.Source()->OutputPin()), S_OK);
    CPositionPin upstream;
    ASSERT_EQ(m_graph.SinkPin()->ReceiveConnection(&upstream, &m_type), S_OK);
    ASSERT_EQ(Name(*m_consumer, &m_type), S_OK);
    EXPECT_EQ(m_graph.SinkFilter()->Pause(), S_OK);
    MapRegion(*m_consumer);
    Request(*m_consumer);
    CFakeSample sample(kFrameBytes, false);
    FillTestFrame(sample.Buffer().data(), kFrameBytes, 7);
    EXPECT_EQ(m_graph.SinkInput()->Receive(&sample), S_OK);
    ExpectAnswered(*m_consumer, true);
    EXPECT_EQ(m_graph.SinkFilter()->Stop(), S_OK);
    EXPECT_EQ(m_graph.SinkPin()->Disconnect(), S_OK);
}

void SinkSequence::SampleSizeSmallerThanThePictureBoundsTheRows() {
    // A region of 2016 bytes, mapped as a whole page: room for 15 rows.
    CMediaType small = m_type;
    small.SetSampleSize(2000);
    const DWORD regionSize = 2000 + 16;
    ASSERT_EQ(Name(*m_consumer, &small), S_OK);
    Run();
    MapRegion(*m_consumer);
    Request(*m_consumer);
    ASSERT_EQ(WaitForSingleObject(m_consumer->events.Ready(), kAnswerMs), WAIT_OBJECT_0);
    const FrameHeader& header = m_consumer->view.Header();
    EXPECT_EQ(header.dataLength, kFrameBytes);
    EXPECT_EQ(header.width, kWidth);
    EXPECT_EQ(header.height, static_cast<LONG>((regionSize - sizeof(FrameHeader)) / (kWidth * 2)));
    EXPECT_LE(sizeof(FrameHeader) + static_cast<size_t>(header.height) * kWidth * 2, regionSize)
        << "every row the header claims lies inside the region";
}

const SequenceCase kSequences[] = {
    {"ViewKeptAcrossStopAndRun", &SinkSequence::ViewKeptAcrossStopAndRun},
    {"ViewKeptAcrossPauseStopPause", &SinkSequence::ViewKeptAcrossPauseStopPause},
    {"RenameToTheSameNameWhileRunning", &SinkSequence::RenameToTheSameNameWhileRunning},
    {"RenameToANewNameWhileRunning", &SinkSequence::RenameToANewNameWhileRunning},
    {"RequestWhileStoppedIsAnsweredAfterRun", &SinkSequence::RequestWhileStoppedIsAnsweredAfterRun},
    {"RequestDuringStopIsAnswered", &SinkSequence::RequestDuringStopIsAnswered},
    {"RegionThatCannotBeViewedKeepsTheSourceDelivering",
     &SinkSequence::RegionThatCannotBeViewedKeepsTheSourceDelivering},
    {"RenameToARegionThatCannotBeViewedIsReported", &SinkSequence::RenameToARegionThatCannotBeViewedIsReported},
    {"ShortFormatBlockIsRefusedAndChangesNothing", &SinkSequence::ShortFormatBlockIsRefusedAndChangesNothing},
    {"HugeSampleSizeIsRefusedBeforeAnyFileGrows", &SinkSequence::HugeSampleSizeIsRefusedBeforeAnyFileGrows},
    {"PinConnectedWithoutAllocatorPausesAndStops", &SinkSequence::PinConnectedWithoutAllocatorPausesAndStops},
    {"SampleSizeSmallerThanThePictureBoundsTheRows", &SinkSequence::SampleSizeSmallerThanThePictureBoundsTheRows},
};

TEST_P(SinkSequence, EndsInADeliveredFrameOrAReportedFailure) {
    CWatchdog watchdog(kWatchdogMs, GetParam().name);
    (this->*GetParam().run)();
}

INSTANTIATE_TEST_SUITE_P(Sequences, SinkSequence, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

}  // namespace
