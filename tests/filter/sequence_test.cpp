// Sequences of consumer and graph calls that real consumers and graphs bring
// about. Each ends in the check that matters: the next request is answered
// with a whole frame from the region the consumer holds, or the call that
// could not work returned a failure. Frames never stop silently.

#include <gtest/gtest.h>

#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <evcode.h>
#include <vfwmsgs.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "childprocess.h"
#include "consumerchannel.h"
#include "fakesample.h"
#include "filterpins.h"
#include "grapheventqueue.h"
#include "mapviewfailure.h"
#include "positionpin.h"
#include "regionframe.h"
#include "scopedhandle.h"
#include "sinkgraph.h"
#include "sourcetag.h"
#include "testfolder.h"
#include "testframe.h"
#include "testprocess.h"
#include "uniquename.h"
#include "videotype.h"
#include "win32result.h"

namespace {

// A small picture keeps the sizes easy to follow: a row is 128 bytes, a frame 64 * 2 * 48 = 6144,
// and a region with its 16 byte header 6160.
const LONG kWidth = 64;
const LONG kHeight = 48;
const LONG kFrameBytes = kWidth * 2 * kHeight;
// A frame that does not come within this fails the test instead of hanging it.
const DWORD kAnswerMs = 20000;
// How long a request that must stay pending is watched.
const DWORD kPendingMs = 300;
const DWORD kWatchdogMs = 240000;
// The sources' tags (sourcetag.h): the fixture's graph, whose frames are
// plain test frames, a second graph in this process, a sink in another process.
const LONG kFirstSource = 0;
// ExpectAnswered compares these tags with SourceOfFrame, so a whole frame laid by the wrong sink
// still fails the test.
const LONG kSecondSource = 1;
const LONG kOtherProcessSource = 2;

// A sink in another process (filter_sinkholder), with what it reported.
class CHolderProcess {
public:
    // Starts it on channelName and waits for its report; false when none came.
    bool Start(const std::wstring& channelName, LONG width, LONG height, LONG source) {
        const std::string reportedName = UniqueName("reported");
        CKernelHandle reported;
        reported.Reset(CreateEventA(nullptr, TRUE, FALSE, reportedName.c_str()));
        if (!reported.IsOpen()) return false;
        const std::wstring command = L"\"" + SiblingProgramPath(L"filter_sinkholder.exe") + L"\" " + channelName +
                                     L" " + std::to_wstring(width) + L" " + std::to_wstring(height) + L" " +
                                     std::to_wstring(source) + L" " + std::wstring(reportedName.begin(), reportedName.end());
        bool done = m_process.Start(command, TestFolder().c_str());
        if (done) {
            const HANDLE waits[] = {reported.Get(), m_process.Handle()};
            done = WaitForMultipleObjects(2, waits, FALSE, kAnswerMs) == WAIT_OBJECT_0;
        }
        const std::wstring report = channelName + L".holder";
        if (FILE* in = _wfopen(report.c_str(), L"r")) {
            unsigned long named = 0, ran = 0;
            if (std::fscanf(in, "%lx %lx", &named, &ran) == 2) {
                m_named = static_cast<HRESULT>(named);
                m_ran = static_cast<HRESULT>(ran);
            }
            std::fclose(in);
        }
        DeleteFileW(report.c_str());
        return done;
    }
    HRESULT Named() const { return m_named; }
    HRESULT Ran() const { return m_ran; }
    // Ends it as a crash would, and waits until it is gone.
    void Kill() {
        TerminateProcess(m_process.Handle(), 9);
        WaitForSingleObject(m_process.Handle(), kAnswerMs);
    }

private:
    CChildProcess m_process;
    HRESULT m_named = E_FAIL;
    HRESULT m_ran = E_FAIL;
};

// A source that streams until the graph stops; filler, when given, has its
// say over each frame.
TestSourceConfig StreamingSource(TestFrameFiller filler = nullptr) {
    TestSourceConfig config;
    config.frameLimit = -1;
    config.frameIntervalMs = 2;
    config.filler = filler;
    return config;
}

VIDEOINFOHEADER& FormatOf(CMediaType& mt) { return *reinterpret_cast<VIDEOINFOHEADER*>(mt.Format()); }

// From the first frame after *change is set, every frame is a test frame of
// newType, and the first of them carries newType.
TestFrameFiller TypeChange(const CMediaType& newType, std::shared_ptr<std::atomic<bool>> change) {
    // Held through a pointer so that copies of the filler share one flag, and so that the lambda
    // can change it without being mutable.
    auto attached = std::make_shared<bool>(false);  // streaming thread only
    return [newType, change, attached](IMediaSample* sample, LONG index) -> HRESULT {
        // S_OK with the sample untouched leaves the source's ordinary frame as it is.
        if (!*change) return S_OK;
        // The new picture has to fit the buffers of the connected type. The callers halve the
        // width: 32 * 2 * 48 = 3072 bytes in a buffer for 6144.
        const LONG bytes = static_cast<LONG>(newType.GetSampleSize());
        BYTE* data = nullptr;
        HRESULT hr = sample->GetPointer(&data);
        if (FAILED(hr)) return hr;
        FillTestFrame(data, bytes, index);
        hr = sample->SetActualDataLength(bytes);
        // The type goes on one sample only; later frames just have the new size. A failed length
        // change returns first, so the flag is not set for a sample that never carried the type.
        if (FAILED(hr) || *attached) return hr;
        *attached = true;
        // SetMediaType takes a non-const pointer. newType is the lambda's own copy, so it is valid
        // for as long as the filler exists.
        return sample->SetMediaType(const_cast<CMediaType*>(&newType));
    };
}

// One consumer of one channel name: its events, and the view of the region it
// maps once and keeps.
struct CConsumer {
    // name is declared before events and is therefore initialised first, which events(name)
    // depends on.
    explicit CConsumer(const wchar_t* tag) : name(UniqueChannelName(tag)), events(name) {}
    const std::wstring name;
    CConsumerEvents events;
    CRegionView view;
};

// Declared ahead because SequenceCase holds a pointer to one of its members, while the class
// itself needs SequenceCase as its parameter type.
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
    void ConnectionOfAnotherWidthIsRefused();
    void ConnectionWithFewerRowsIsCut();
    void FewerRowsInLargerBuffersAreCutAtTheData();
    void SampleTypeOfAnotherWidthEndsTheStream();
    void QueryAcceptRefusesAnotherWidthWhileStreaming();
    void NamingAnotherPictureThanTheConnectionsIsRefused();
    void NamingAfterASampleTypeChangeChecksTheNewType();
    void CropOverTheSameWidthIsLaid();
    void SecondSinkOnTheNameInThisProcessIsRefused();
    void SecondSinkOnTheNameInAnotherProcessIsRefused();
    void SecondSinkOnAnotherNameWithTheBaseNameIsRefused();
    void KilledHolderFreesTheName();
    void KeptViewDoesNotBlockItsOwnSink();
    void FormatThatGrowsWhileAConsumerKeepsItsView();

protected:
    void SetUp() override {
        m_type = MakeYuy2Type(kWidth, kHeight);
        TestSourceConfig config;
        config.frameLimit = -1;
        config.frameIntervalMs = 2;
        ASSERT_EQ(m_graph.Build(m_type, config), S_OK);
        ASSERT_EQ(m_graph.Connect(&m_type), S_OK);
        // The consumer's events exist from here on, but the sink does not know the name yet. Each
        // sequence chooses when, and with which format, to name it.
        m_consumer.reset(new CConsumer(L"seq"));
        ASSERT_TRUE(m_consumer->events.Valid());
    }

    // pmt may be null, which names the channel without fixing a format;
    // NamingAfterASampleTypeChangeChecksTheNewType uses that.
    HRESULT Name(const CConsumer& consumer, const AM_MEDIA_TYPE* pmt) {
        return m_graph.FileSink()->SetFileName(consumer.name.c_str(), pmt);
    }
    // IMediaControl may return S_FALSE while filters are still changing state, so success is
    // tested and not S_OK. Sequences that need the exact result call Control() themselves.
    void Run() { ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Run())); }
    void Pause() { ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Pause())); }
    void Stop() { ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Stop())); }
    void MapRegion(CConsumer& consumer) { ASSERT_TRUE(consumer.view.Open(consumer.name)); }

    // Names the channel with the source's format, runs the graph, maps the
    // region and takes a first frame.
    void StartConsumer(CConsumer& consumer) {
        // The order matters: the sink needs the name before it runs, and the region can be mapped
        // only once the running sink has made it.
        ASSERT_EQ(Name(consumer, &m_type), S_OK);
        Run();
        MapRegion(consumer);
        ExpectAnswered(consumer);
    }

    void Request(const CConsumer& consumer) {
        // Drops an announcement left from an earlier frame; otherwise the next wait would return
        // at once for a frame laid before this request.
        consumer.events.TakeReady();
        SetEvent(consumer.events.Start());
    }
    // The request made (by default now) is answered, and the consumer's view
    // holds a whole frame of the picture given, from the source that holds
    // the channel.
    void ExpectAnswered(const CConsumer& consumer, bool requested = false, LONG width = kWidth,
                        LONG height = kHeight, LONG source = kFirstSource) {
        ASSERT_NE(consumer.view.Data(), nullptr) << "the consumer holds no view";
        // With requested true the caller made the request earlier. Making it again here would
        // clear a ready signal that has already come and hide a lost request.
        if (!requested) Request(consumer);
        ASSERT_EQ(WaitForSingleObject(consumer.events.Ready(), kAnswerMs), WAIT_OBJECT_0)
            << "the request was not answered";
        LONG index = -1;
        std::string why;
        EXPECT_TRUE(ReadRegionFrame(consumer.view.Data(), width, height, &index, &why)) << why;
        EXPECT_EQ(SourceOfFrame(index), source) << "frame " << index << " of another source";
    }
    void ExpectServedBy(const CConsumer& consumer, LONG source) {
        // Ten frames in a row, so that a second sink that writes only now and then would be
        // noticed by its tag.
        for (int frame = 0; frame < 10 && !HasFatalFailure(); ++frame) {
            ExpectAnswered(consumer, false, kWidth, kHeight, source);
        }
    }
    // While the fixture's sink serves, a second one in this process that names
    // secondName, or runs when it named it while the first was stopped, is
    // refused; once the first stops, the second's next Run serves.
    void ExpectSecondSinkRefused(const std::wstring& secondName);
    // Nothing is announced, and the request stays signalled for the sink.
    void ExpectPending(const CConsumer& consumer) {
        EXPECT_EQ(WaitForSingleObject(consumer.events.Ready(), kPendingMs), static_cast<DWORD>(WAIT_TIMEOUT))
            << "announced";
        // TakeStart is the only look at the event here and it consumes the signal, so the request
        // is put back afterwards. Callers can therefore go on with ExpectAnswered and requested
        // set to true.
        EXPECT_TRUE(consumer.events.TakeStart()) << "the sink took the request";
        SetEvent(consumer.events.Start());
    }
    std::wstring CurrentName() {
        LPOLESTR name = nullptr;
        EXPECT_EQ(m_graph.FileSink()->GetCurFile(&name, nullptr), S_OK);
        // A sink without a name returns null, which becomes an empty string. The returned string
        // was allocated for the caller, hence the CoTaskMemFree, which accepts null too.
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
    // The view is mapped once before the loop and never again, so each Run has to write into the
    // very section the consumer holds. A new section under the same name would leave the request
    // answered but the view stale.
    for (int cycle = 0; cycle < 50 && !HasFatalFailure(); ++cycle) {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle);
        Stop();
        Run();
        ExpectAnswered(*m_consumer);
    }
}

void SinkSequence::ViewKeptAcrossPauseStopPause() {
    ASSERT_EQ(Name(*m_consumer, &m_type), S_OK);
    // The source already delivers while the graph is paused, so frames are laid and requests
    // answered without any Run in this sequence.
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
        // The sink closes and reopens its channel here while the source streams; the old view must
        // still show the frames that follow.
        ASSERT_EQ(Name(*m_consumer, &m_type), S_OK);
        ExpectAnswered(*m_consumer);
    }
}

void SinkSequence::RenameToANewNameWhileRunning() {
    StartConsumer(*m_consumer);
    CConsumer next(L"seqnext");
    ASSERT_TRUE(next.events.Valid());
    // The rename alone opens the new channel, because the sink is active. The region can be mapped
    // right after it without another Run.
    ASSERT_EQ(Name(next, &m_type), S_OK);
    MapRegion(next);
    ExpectAnswered(next);
    // The old name's consumer is no longer served.
    Request(*m_consumer);
    // The request on the old name stays unanswered, and the check that follows shows that the sink
    // was streaming meanwhile and not just stalled.
    EXPECT_EQ(WaitForSingleObject(m_consumer->events.Ready(), kPendingMs), static_cast<DWORD>(WAIT_TIMEOUT));
    ExpectAnswered(next);
}

void SinkSequence::RequestWhileStoppedIsAnsweredAfterRun() {
    StartConsumer(*m_consumer);
    Stop();
    Request(*m_consumer);
    // Proves that Stop and the stopped state leave the event alone: a sink that consumed it here
    // would have nothing to answer after Run.
    ExpectPending(*m_consumer);
    Run();
    ExpectAnswered(*m_consumer, true);
}

void SinkSequence::RequestDuringStopIsAnswered() {
    StartConsumer(*m_consumer);
    for (int cycle = 0; cycle < 20 && !HasFatalFailure(); ++cycle) {
        // Answered before the graph stops or after it runs again, never lost.
        Request(*m_consumer);
        // Stop races with the frame for this request. If the frame was laid first, its ready
        // signal is still there for the wait below; if not, the request has to survive until Run.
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
        // The graph runs and its queue holds the channel that did not open;
        // the source goes on delivering.
        EXPECT_EQ(m_graph.RunAndTakeRefusal(), HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY));
        Request(*m_consumer);
        ExpectPending(*m_consumer);
        const LONG before = m_graph.Source()->FramesDelivered();
        Sleep(100);
        EXPECT_GT(m_graph.Source()->FramesDelivered(), before) << "the source must go on delivering";
        EXPECT_EQ(m_graph.Source()->LastDeliverResult(), S_OK);
    }
    // Stopped and run again, the graph opens the channel and answers the
    // request that waited.
    Stop();
    ASSERT_EQ(m_graph.RunAndTakeRefusal(), S_OK);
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
        // Unlike a refused format, a mapping failure leaves the new name in place, so that a later
        // Run can open that channel without another SetFileName.
        EXPECT_EQ(CurrentName(), next.name);
        Request(next);
        ExpectPending(next);
    }
    // Run goes to the sink filter directly, since the graph itself was never stopped. It retries
    // the opening under the name kept above.
    ASSERT_EQ(m_graph.SinkFilter()->Run(0), S_OK);
    MapRegion(next);
    ExpectAnswered(next, true);
}

void SinkSequence::ShortFormatBlockIsRefusedAndChangesNothing() {
    StartConsumer(*m_consumer);
    CConsumer other(L"seqshort");
    // A plain structure copy that shares m_type's format block. It has no destructor and must not
    // be freed, as m_type still owns the block.
    AM_MEDIA_TYPE shortBlock = m_type;
    // A VIDEOINFOHEADER takes 88 bytes, so 60 ends in the middle of its bitmap header and reading
    // the picture size from it would run past the stated length.
    shortBlock.cbFormat = 60;
    EXPECT_EQ(Name(other, &shortBlock), E_INVALIDARG);
    AM_MEDIA_TYPE noBlock = m_type;
    // Here the stated length is still the full one while the pointer is null, so a check of
    // cbFormat alone would let it through.
    noBlock.pbFormat = nullptr;
    EXPECT_EQ(Name(other, &noBlock), E_INVALIDARG);
    EXPECT_EQ(CurrentName(), m_consumer->name);
    EXPECT_EQ(GetFileAttributesW(other.name.c_str()), INVALID_FILE_ATTRIBUTES);
    // The refusals came while the graph was running, so the old channel has to be not only named
    // but still served.
    ExpectAnswered(*m_consumer);
}

void SinkSequence::HugeSampleSizeIsRefusedBeforeAnyFileGrows() {
    StartConsumer(*m_consumer);
    CConsumer other(L"seqhuge");
    CMediaType huge = m_type;
    // 0xC0000000 is 3221225472, more than a LONG can hold; taken as signed it would be negative
    // and could slip past a simple upper limit.
    huge.SetSampleSize(0xC0000000u);
    EXPECT_EQ(Name(other, &huge), E_INVALIDARG);
    EXPECT_EQ(GetFileAttributesW(other.name.c_str()), INVALID_FILE_ATTRIBUTES) << "no file was made";
    // The same size under the current name must be refused before the open channel is closed, or
    // the consumer would lose its frames.
    EXPECT_EQ(Name(*m_consumer, &huge), E_INVALIDARG);
    EXPECT_EQ(CurrentName(), m_consumer->name);
    ExpectAnswered(*m_consumer);
}

void SinkSequence::PinConnectedWithoutAllocatorPausesAndStops() {
    // IFilterGraph::Disconnect breaks only the pin it is given, so both ends of the connection
    // need a call of their own.
    ASSERT_EQ(m_graph.Graph()->Disconnect(m_graph.SinkPin()), S_OK);
    ASSERT_EQ(m_graph.Graph()->Disconnect(m_graph.Source()->OutputPin()), S_OK);
    // Lives on this stack frame, so the sink must let go of it before the function ends; the
    // Disconnect in the last line does that.
    CPositionPin upstream;
    ASSERT_EQ(m_graph.SinkPin()->ReceiveConnection(&upstream, &m_type), S_OK);
    ASSERT_EQ(Name(*m_consumer, &m_type), S_OK);
    EXPECT_EQ(m_graph.SinkFilter()->Pause(), S_OK);
    MapRegion(*m_consumer);
    Request(*m_consumer);
    // No allocator was ever agreed on, so the sample brings its own buffer. It is delivered on
    // this thread, which is why the request has to be made before Receive.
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
    // 2000 bytes cannot hold the 6144 of the picture. With 128 bytes per row, 2000 / 128 gives 15
    // whole rows, which end at 16 + 15 * 128 = 1936, inside the 2016 of the region.
    small.SetSampleSize(2000);
    const DWORD regionSize = 2000 + 16;
    ASSERT_EQ(Name(*m_consumer, &small), S_OK);
    Run();
    MapRegion(*m_consumer);
    Request(*m_consumer);
    ASSERT_EQ(WaitForSingleObject(m_consumer->events.Ready(), kAnswerMs), WAIT_OBJECT_0);
    const FrameHeader& header = m_consumer->view.Header();
    // The length still tells the source's full 6144 bytes; only the height is cut. A consumer must
    // therefore bound its reading by the header's rows, not by dataLength.
    EXPECT_EQ(header.dataLength, kFrameBytes);
    EXPECT_EQ(header.width, kWidth);
    EXPECT_EQ(header.height, static_cast<LONG>((regionSize - sizeof(FrameHeader)) / (kWidth * 2)));
    EXPECT_LE(sizeof(FrameHeader) + static_cast<size_t>(header.height) * kWidth * 2, regionSize)
        << "every row the header claims lies inside the region";
}

void SinkSequence::ConnectionOfAnotherWidthIsRefused() {
    ASSERT_EQ(Name(*m_consumer, &m_type), S_OK);
    // 32 x 24 pixels. The width is what rules it out: fewer rows alone are accepted, as
    // ConnectionWithFewerRowsIsCut shows.
    const CMediaType quarter = MakeYuy2Type(kWidth / 2, kHeight / 2);
    ASSERT_EQ(m_graph.ReplaceSource(quarter, StreamingSource()), S_OK);
    EXPECT_EQ(m_graph.Connect(&quarter), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_FALSE(IsPinConnected(m_graph.SinkPin()));
    // A source of the named picture is served.
    ASSERT_EQ(m_graph.ReplaceSource(m_type, StreamingSource()), S_OK);
    // The refusal must leave the pin usable and the name in place; nothing is named again before
    // this second connection.
    ASSERT_EQ(m_graph.Connect(&m_type), S_OK);
    Run();
    MapRegion(*m_consumer);
    ExpectAnswered(*m_consumer);
}

void SinkSequence::ConnectionWithFewerRowsIsCut() {
    ASSERT_EQ(Name(*m_consumer, &m_type), S_OK);
    // Named with 48 rows, connected with 24. The row length is the same 128 bytes, so the header
    // is expected to tell 24 rows and 64 * 2 * 24 = 3072 bytes.
    const CMediaType shorter = MakeYuy2Type(kWidth, kHeight / 2);
    ASSERT_EQ(m_graph.ReplaceSource(shorter, StreamingSource()), S_OK);
    ASSERT_EQ(m_graph.Connect(&shorter), S_OK);
    Run();
    MapRegion(*m_consumer);
    // The header tells the source's rows, which the region holds unchanged.
    for (int frame = 0; frame < 3 && !HasFatalFailure(); ++frame) {
        ExpectAnswered(*m_consumer, false, kWidth, kHeight / 2);
    }
}

// Buffers larger than their pictures, as after a type change on the old
// allocator: the rows behind a sample's data are an earlier sample's, and are
// never laid.
void SinkSequence::FewerRowsInLargerBuffersAreCutAtTheData() {
    ASSERT_EQ(Name(*m_consumer, &m_type), S_OK);
    CMediaType shorter = MakeYuy2Type(kWidth, kHeight / 2);
    const LONG rowBytes = kWidth * 2;
    const LONG dataBytes = rowBytes * (kHeight / 2);
    shorter.SetSampleSize(rowBytes * kHeight);
    const TestFrameFiller halfData = [=](IMediaSample* sample, LONG) -> HRESULT {
        BYTE* data = nullptr;
        const HRESULT hr = sample->GetPointer(&data);
        if (FAILED(hr)) return hr;
        memset(data, 0x11, dataBytes);
        memset(data + dataBytes, 0xEE, sample->GetSize() - dataBytes);
        return sample->SetActualDataLength(dataBytes);
    };
    ASSERT_EQ(m_graph.ReplaceSource(shorter, StreamingSource(halfData)), S_OK);
    ASSERT_EQ(m_graph.Connect(&shorter), S_OK);
    Run();
    MapRegion(*m_consumer);
    for (int frame = 0; frame < 3 && !HasFatalFailure(); ++frame) {
        Request(*m_consumer);
        ASSERT_EQ(WaitForSingleObject(m_consumer->events.Ready(), kAnswerMs), WAIT_OBJECT_0);
        const FrameHeader& header = m_consumer->view.Header();
        EXPECT_EQ(header.dataLength, dataBytes);
        EXPECT_EQ(header.width, kWidth);
        ASSERT_EQ(header.height, kHeight / 2) << "the rows of the data";
        const BYTE* rows = m_consumer->view.Rows();
        EXPECT_TRUE(rows[0] == 0x11 && std::memcmp(rows, rows + 1, dataBytes - 1) == 0) << "only the data's bytes";
    }
}

void SinkSequence::SampleTypeOfAnotherWidthEndsTheStream() {
    // Shared with the streaming thread, which reads it in the filler; atomic, so that it can be
    // set here without a lock.
    auto change = std::make_shared<std::atomic<bool>>(false);
    ASSERT_EQ(m_graph.ReplaceSource(m_type, StreamingSource(TypeChange(MakeYuy2Type(kWidth / 2, kHeight), change))),
              S_OK);
    ASSERT_EQ(m_graph.Connect(&m_type), S_OK);
    StartConsumer(*m_consumer);
    Request(*m_consumer);
    *change = true;
    LONG_PTR reason = 0;
    EXPECT_TRUE(WaitForGraphEvent(m_graph.Events(), EC_ERRORABORT, kAnswerMs, &reason)) << "the graph is told";
    // Two different codes are expected: the graph's event carries the reason for the refusal,
    // while Receive hands VFW_E_INVALIDMEDIATYPE to the source.
    EXPECT_EQ(reason, VFW_E_TYPE_NOT_ACCEPTED);
    // Only after the streaming thread has ended is LastDeliverResult final, and only then can no
    // further frame arrive for the checks below.
    ASSERT_TRUE(m_graph.Source()->WaitForStreamEnd(kAnswerMs));
    EXPECT_EQ(m_graph.Source()->LastDeliverResult(), VFW_E_INVALIDMEDIATYPE);
    // A request answered before the change holds the named picture; none is
    // answered after it.
    if (m_consumer->events.TakeReady()) {
        LONG index = -1;
        std::string why;
        EXPECT_TRUE(ReadRegionFrame(m_consumer->view.Data(), kWidth, kHeight, &index, &why)) << why;
        // The first request was used up by the frame just read, so a new one is needed to show
        // that it stays pending. Without that frame the first request is still there.
        Request(*m_consumer);
    }
    ExpectPending(*m_consumer);
}

void SinkSequence::QueryAcceptRefusesAnotherWidthWhileStreaming() {
    StartConsumer(*m_consumer);
    const CMediaType narrower = MakeYuy2Type(kWidth / 2, kHeight);
    // QueryAccept says no with S_FALSE, which SUCCEEDED would count as success; the exact value
    // has to be compared.
    EXPECT_EQ(m_graph.SinkPin()->QueryAccept(&narrower), S_FALSE);
    const CMediaType shorter = MakeYuy2Type(kWidth, kHeight / 2);
    EXPECT_EQ(m_graph.SinkPin()->QueryAccept(&shorter), S_OK) << "fewer rows are laid as a cut frame";
    // A connected pin takes no second connection, so the change cannot go on
    // through ReceiveConnection.
    CPositionPin upstream;
    EXPECT_EQ(m_graph.SinkPin()->ReceiveConnection(&upstream, &narrower), VFW_E_ALREADY_CONNECTED);
    ExpectAnswered(*m_consumer);
}

void SinkSequence::NamingAnotherPictureThanTheConnectionsIsRefused() {
    StartConsumer(*m_consumer);
    CConsumer other(L"seqwidth");
    ASSERT_TRUE(other.events.Valid());
    // The rule is stricter here than for a connection. A source may send fewer rows than were
    // named, but a name may not ask for fewer rows than the connected source sends, so both types
    // are refused.
    const CMediaType refused[] = {MakeYuy2Type(kWidth / 2, kHeight), MakeYuy2Type(kWidth, kHeight / 2)};
    for (const CMediaType& type : refused) {
        EXPECT_EQ(Name(other, &type), VFW_E_TYPE_NOT_ACCEPTED);
        // Under the current name the refusal must also leave the open channel alone, which the
        // final ExpectAnswered confirms.
        EXPECT_EQ(Name(*m_consumer, &type), VFW_E_TYPE_NOT_ACCEPTED) << "the same name";
    }
    EXPECT_EQ(CurrentName(), m_consumer->name);
    EXPECT_FALSE(PathExists(other.name)) << "no file was made";
    // The events of the refused name exist and are signalled, so a sink that had opened that
    // channel would answer here.
    Request(other);
    ExpectPending(other);
    ExpectAnswered(*m_consumer);
}

void SinkSequence::NamingAfterASampleTypeChangeChecksTheNewType() {
    const CMediaType narrower = MakeYuy2Type(kWidth / 2, kHeight);
    // Set from the start, so the very first sample carries the narrower type although the pins
    // were connected with the wide one.
    auto change = std::make_shared<std::atomic<bool>>(true);
    ASSERT_EQ(m_graph.ReplaceSource(m_type, StreamingSource(TypeChange(narrower, change))), S_OK);
    ASSERT_EQ(m_graph.Connect(&m_type), S_OK);
    // Named without a format, the sink takes the narrower type of the first
    // sample, which becomes the connection's type.
    ASSERT_EQ(Name(*m_consumer, nullptr), S_OK);
    Run();
    // Once two frames are delivered, the first one's type change has surely been handled. The loop
    // polls every 10 ms and gives up after kAnswerMs.
    for (DWORD waited = 0; m_graph.Source()->FramesDelivered() < 2; waited += 10) {
        ASSERT_LT(waited, kAnswerMs) << "the source delivers nothing";
        Sleep(10);
    }
    // m_type matches what the pins were connected with, so this refusal shows that the check uses
    // the type changed by the sample.
    EXPECT_EQ(Name(*m_consumer, &m_type), VFW_E_TYPE_NOT_ACCEPTED) << "the frames are narrower";
    ASSERT_EQ(Name(*m_consumer, &narrower), S_OK);
    MapRegion(*m_consumer);
    // Frames of 32 x 48, 3072 bytes: the type given in the second naming, which is also what the
    // source sends.
    ExpectAnswered(*m_consumer, false, kWidth / 2, kHeight);
}

void SinkSequence::CropOverTheSameWidthIsLaid() {
    // Every byte of source row r is r.
    const LONG rowBytes = kWidth * 2;
    ASSERT_EQ(m_graph.ReplaceSource(m_type, StreamingSource([rowBytes](IMediaSample* sample, LONG) -> HRESULT {
                                        BYTE* data = nullptr;
                                        const HRESULT hr = sample->GetPointer(&data);
                                        if (FAILED(hr)) return hr;
                                        // Row numbers run from 0 to 47, so each fits a byte and
                                        // tells on its own which source row was laid.
                                        for (LONG row = 0; row < kHeight; ++row)
                                            memset(data + row * rowBytes, row, rowBytes);
                                        return S_OK;
                                    })),
              S_OK);
    ASSERT_EQ(m_graph.Connect(&m_type), S_OK);
    CMediaType crop = m_type;
    // Columns 0 to 32 and rows 8 to 40: a picture 32 wide and 32 high out of the 64 x 48 buffer.
    const RECT target = {0, 8, kWidth / 2, 40};
    FormatOf(crop).rcTarget = target;
    ASSERT_EQ(Name(*m_consumer, &crop), S_OK);
    Run();
    MapRegion(*m_consumer);
    Request(*m_consumer);
    ASSERT_EQ(WaitForSingleObject(m_consumer->events.Ready(), kAnswerMs), WAIT_OBJECT_0);
    const FrameHeader& header = m_consumer->view.Header();
    // As with a cut frame, the length stays that of the whole sample, while width and height
    // follow the target rectangle.
    EXPECT_EQ(header.dataLength, kFrameBytes);
    EXPECT_EQ(header.width, target.right - target.left);
    ASSERT_EQ(header.height, target.bottom - target.top);
    // Whole buffer rows, from the target's top row on.
    for (LONG row = 0; row < header.height; ++row) {
        // The header says 32 pixels, but rows keep the buffer's spacing of 128 bytes. A step taken
        // from header.width would land in the middle of a row.
        const BYTE* laid = m_consumer->view.Rows() + row * rowBytes;
        const BYTE expected = static_cast<BYTE>(target.top + row);
        // Comparing the row with itself shifted by one byte shows that all its bytes are equal, so
        // together with the first byte the whole row is checked. For row 0 the value is 8.
        EXPECT_TRUE(laid[0] == expected && std::memcmp(laid, laid + 1, rowBytes - 1) == 0) << "row " << row;
    }
}

void SinkSequence::ExpectSecondSinkRefused(const std::wstring& secondName) {
    StartConsumer(*m_consumer);
    CSinkGraph second;
    ASSERT_EQ(second.Build(m_type, StreamingSource(TagFramesWithSource(kSecondSource))), S_OK);
    ASSERT_EQ(second.Connect(&m_type), S_OK);
    EXPECT_EQ(second.FileSink()->SetFileName(secondName.c_str(), &m_type), kChannelBusyResult);
    LPOLESTR held = nullptr;
    EXPECT_EQ(second.FileSink()->GetCurFile(&held, nullptr), S_OK);
    EXPECT_EQ(held, nullptr) << "the refusal named nothing";
    CoTaskMemFree(held);
    ExpectServedBy(*m_consumer, kFirstSource);

    Stop();
    ASSERT_EQ(second.FileSink()->SetFileName(secondName.c_str(), &m_type), S_OK) << "nobody holds the name";
    Run();
    EXPECT_EQ(second.RunAndTakeRefusal(), kChannelBusyResult);
    ExpectServedBy(*m_consumer, kFirstSource);

    // The first goes; the consumer maps anew what the second makes.
    Stop();
    m_consumer->view.Close();
    ASSERT_TRUE(SUCCEEDED(second.Control()->Stop()));
    ASSERT_EQ(second.RunAndTakeRefusal(), S_OK) << "stopped and run again, it tries again";
    MapRegion(*m_consumer);
    ExpectServedBy(*m_consumer, kSecondSource);
}

void SinkSequence::SecondSinkOnTheNameInThisProcessIsRefused() { ExpectSecondSinkRefused(m_consumer->name); }

void SinkSequence::SecondSinkOnAnotherNameWithTheBaseNameIsRefused() {
    const std::wstring& name = m_consumer->name;
    // Replaces the last four characters, so the path differs while the base name stays the same.
    // The refusal shows that the claim follows the base name and not the full path.
    ExpectSecondSinkRefused(name.substr(0, name.size() - 4) + L".dat");
}

void SinkSequence::SecondSinkOnTheNameInAnotherProcessIsRefused() {
    StartConsumer(*m_consumer);
    CHolderProcess holder;
    // Start returns once the holder has reported, so its attempt to name the channel is over
    // before the results are read.
    ASSERT_TRUE(holder.Start(m_consumer->name, kWidth, kHeight, kOtherProcessSource)) << "the holder did not report";
    EXPECT_EQ(holder.Named(), kChannelBusyResult);
    ExpectServedBy(*m_consumer, kFirstSource);
}

void SinkSequence::KilledHolderFreesTheName() {
    CHolderProcess holder;
    ASSERT_TRUE(holder.Start(m_consumer->name, kWidth, kHeight, kOtherProcessSource)) << "the holder did not report";
    ASSERT_EQ(holder.Named(), S_OK);
    ASSERT_EQ(holder.Ran(), S_OK);
    MapRegion(*m_consumer);
    ExpectServedBy(*m_consumer, kOtherProcessSource);
    // The fixture's sink is refused while the other process serves, which shows that the claim
    // holds across processes in this direction too.
    EXPECT_EQ(Name(*m_consumer, &m_type), kChannelBusyResult);

    holder.Kill();
    // The consumer still has its view from the killed holder and does not map again, so the frames
    // of this sink have to arrive in that same section.
    ASSERT_EQ(Name(*m_consumer, &m_type), S_OK) << "the claim ended with its holder";
    Run();
    ExpectServedBy(*m_consumer, kFirstSource);
}

void SinkSequence::KeptViewDoesNotBlockItsOwnSink() {
    StartConsumer(*m_consumer);
    Stop();
    ASSERT_EQ(Name(*m_consumer, &m_type), S_OK);
    ASSERT_EQ(m_graph.RunAndTakeRefusal(), S_OK);
    ExpectAnswered(*m_consumer);
    ASSERT_EQ(Name(*m_consumer, &m_type), S_OK) << "its own claim does not count against it";
    ExpectAnswered(*m_consumer);
}

void SinkSequence::FormatThatGrowsWhileAConsumerKeepsItsView() {
    StartConsumer(*m_consumer);
    // Twice the rows over the same row layout: a region of 12304 bytes, which
    // the section of 6160 that the consumer's view keeps cannot hold.
    const CMediaType grown = MakeYuy2Type(kWidth, kHeight * 2);
    EXPECT_EQ(Name(*m_consumer, &grown), kRegionTooSmallResult) << "renamed while running";
    EXPECT_EQ(CurrentName(), m_consumer->name);
    Request(*m_consumer);
    ExpectPending(*m_consumer);
    Stop();
    EXPECT_EQ(m_graph.RunAndTakeRefusal(), kRegionTooSmallResult);
    ExpectPending(*m_consumer);

    // Mapped anew, as a format change asks: stopped and run again, the graph
    // serves the request that waited, rows of the new format in a view that
    // holds them.
    m_consumer->view.Close();
    Stop();
    ASSERT_EQ(m_graph.RunAndTakeRefusal(), S_OK);
    MapRegion(*m_consumer);
    ExpectAnswered(*m_consumer, true);
    WIN32_FILE_ATTRIBUTE_DATA file = {};
    ASSERT_TRUE(GetFileAttributesExW(m_consumer->name.c_str(), GetFileExInfoStandard, &file));
    EXPECT_EQ(file.nFileSizeLow, static_cast<DWORD>(kWidth * 2 * kHeight * 2 + 16));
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
    {"ConnectionOfAnotherWidthIsRefused", &SinkSequence::ConnectionOfAnotherWidthIsRefused},
    {"ConnectionWithFewerRowsIsCut", &SinkSequence::ConnectionWithFewerRowsIsCut},
    {"FewerRowsInLargerBuffersAreCutAtTheData", &SinkSequence::FewerRowsInLargerBuffersAreCutAtTheData},
    {"SampleTypeOfAnotherWidthEndsTheStream", &SinkSequence::SampleTypeOfAnotherWidthEndsTheStream},
    {"QueryAcceptRefusesAnotherWidthWhileStreaming", &SinkSequence::QueryAcceptRefusesAnotherWidthWhileStreaming},
    {"NamingAnotherPictureThanTheConnectionsIsRefused",
     &SinkSequence::NamingAnotherPictureThanTheConnectionsIsRefused},
    {"NamingAfterASampleTypeChangeChecksTheNewType", &SinkSequence::NamingAfterASampleTypeChangeChecksTheNewType},
    {"CropOverTheSameWidthIsLaid", &SinkSequence::CropOverTheSameWidthIsLaid},
    {"SecondSinkOnTheNameInThisProcessIsRefused", &SinkSequence::SecondSinkOnTheNameInThisProcessIsRefused},
    {"SecondSinkOnTheNameInAnotherProcessIsRefused", &SinkSequence::SecondSinkOnTheNameInAnotherProcessIsRefused},
    {"SecondSinkOnAnotherNameWithTheBaseNameIsRefused",
     &SinkSequence::SecondSinkOnAnotherNameWithTheBaseNameIsRefused},
    {"KilledHolderFreesTheName", &SinkSequence::KilledHolderFreesTheName},
    {"KeptViewDoesNotBlockItsOwnSink", &SinkSequence::KeptViewDoesNotBlockItsOwnSink},
    {"FormatThatGrowsWhileAConsumerKeepsItsView", &SinkSequence::FormatThatGrowsWhileAConsumerKeepsItsView},
};

TEST_P(SinkSequence, EndsInADeliveredFrameOrAReportedFailure) {
    // Each sequence gets its own watchdog carrying its name, so a sequence that hangs ends the run
    // and can be told apart.
    CWatchdog watchdog(kWatchdogMs, GetParam().name);
    (this->*GetParam().run)();
}

// The generator replaces the default numeric suffix with the name from the table, so a single
// sequence can be chosen with a test filter.
INSTANTIATE_TEST_SUITE_P(Sequences, SinkSequence, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

}  // namespace
