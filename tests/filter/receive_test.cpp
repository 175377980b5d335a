// The frame hand-off of the input pin, sample by sample: samples of our own
// go straight to IMemInputPin::Receive of a connected, paused sink, and the
// consumer's events and view show what was laid and announced.

#include <gtest/gtest.h>

#include <windows.h>
#include <strmif.h>
#include <evcode.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <memory>
#include <string>

#include "consumerchannel.h"
#include "fakesample.h"
#include "framesinkinputpin.h"
#include "grapheventqueue.h"
#include "mapviewfailure.h"
#include "regionframe.h"
#include "sinkgraph.h"
#include "testframe.h"
#include "testprocess.h"
#include "videotype.h"

namespace {

// dwTypeSpecificFlags of video samples (the documented AM_VIDEO_FLAG_* values).
constexpr DWORD kField1 = 0x0001;
constexpr DWORD kField2 = 0x0002;
constexpr DWORD kField1First = 0x0004;
constexpr DWORD kWeave = 0x0008;
constexpr DWORD kRepeatField = 0x0040;

const LONG kSide = 20;
// Two bytes per YUY2 pixel: 20 * 2 * 20 = 800 bytes.
const LONG kFrameBytes = kSide * 2 * kSide;

class PausedSink : public ::testing::Test {
protected:
    // Connects the sink to a test source that never streams, names the channel
    // with format, and pauses the sink alone, so that only our samples arrive.
    // An opening refused with refusal maps no view: the pause succeeds, and
    // the refusal is in the graph's queue when it returns.
    void Open(bool manualResetStart, const CMediaType& format, HRESULT refusal = S_OK) {
        CMediaType type = MakeYuy2Type(kSide, kSide);
        ASSERT_EQ(m_graph.Build(type, TestSourceConfig()), S_OK);
        ASSERT_EQ(m_graph.Connect(&type), S_OK);
        m_name = UniqueChannelName(L"recv");
        m_events.reset(new CConsumerEvents(m_name, manualResetStart));
        ASSERT_TRUE(m_events->Valid());
        ASSERT_EQ(m_graph.FileSink()->SetFileName(m_name.c_str(), &format), S_OK);
        ASSERT_EQ(m_graph.SinkFilter()->Pause(), S_OK);
        LONG_PTR reported = S_OK;
        const bool aborted = WaitForGraphEvent(m_graph.Events(), EC_ERRORABORT, 0, &reported);
        EXPECT_EQ(aborted, refusal != S_OK);
        EXPECT_EQ(static_cast<HRESULT>(reported), refusal);
        if (refusal == S_OK) {
            ASSERT_TRUE(m_view.Open(m_name));
        }
    }
    void Open(bool manualResetStart) { Open(manualResetStart, MakeYuy2Type(kSide, kSide)); }

    void TearDown() override {
        m_view.Close();
        // A test may end before Build made a filter, hence the check. The sink is stopped here
        // because only it was paused, not the graph.
        if (m_graph.SinkFilter()) m_graph.SinkFilter()->Stop();
    }

    // A test frame numbered index, delivered as one sample.
    HRESULT Deliver(LONG index, DWORD flags = 0, bool withSample2 = true) {
        // The sample lives on the stack and is gone when Deliver returns, so a test can judge a
        // frame only by the copy in the region.
        CFakeSample sample(kFrameBytes, withSample2);
        FillTestFrame(sample.Buffer().data(), kFrameBytes, index);
        sample.SetTypeSpecificFlags(flags);
        return m_graph.SinkInput()->Receive(&sample);
    }

    // The number of the frame in the region; -1 for none or a damaged one.
    LONG RegionIndex() {
        // A region not yet written fails the header check in ReadRegionFrame, which is how
        // "nothing laid so far" comes out as -1.
        LONG index = -1;
        std::string why;
        return ReadRegionFrame(m_view.Data(), kSide, kSide, &index, &why) ? index : -1;
    }

    CSinkGraph m_graph;
    std::wstring m_name;
    std::unique_ptr<CConsumerEvents> m_events;
    CRegionView m_view;
};

// One sample's flags and the expected outcome. With withSample2 false the sample does not offer
// the interface that carries the flags, so they must have no effect.
struct FieldCase {
    DWORD flags;
    bool withSample2;
    bool selected;
    const char* what;
};

// The field bits select a sample when they are 0, or when they name the field that comes second.
// Example: kField2 | kField1First is 2 | 4 = 6, field 2 after field 1, so it goes on; kField2
// alone means field 2 came first, so it is dropped. Mask 3 is expected to behave like field 2.
const FieldCase kFieldCases[] = {
    {0, true, true, "whole frame"},
    {kField1First, true, true, "whole frame, field 1 first"},
    {kField1, true, true, "field 1, field 2 first: the later field"},
    {kField2, true, false, "field 2, field 2 first: the earlier field"},
    {kField1 | kField2, true, false, "field mask 3, field 2 first"},
    {kField1 | kField1First, true, false, "field 1 first: the earlier field"},
    {kField2 | kField1First, true, true, "field 2, field 1 first: the later field"},
    {kField1 | kField2 | kField1First, true, true, "field mask 3, field 1 first"},
    {kField2 | kField1First | kRepeatField, true, true, "other flags do not count"},
    {kField1 | kWeave, true, true, "field 1 with weave"},
    {kField2, false, true, "no IMediaSample2: flags 0, a whole frame"},
};

TEST_F(PausedSink, OfTwoFieldsOnlyTheLaterGoesOn) {
    Open(false);
    // Number of the last frame that should be in the region. It lags behind index after a dropped
    // field, which proves that the drop left the earlier frame whole.
    LONG laid = -1;
    LONG index = 0;
    for (const FieldCase& field : kFieldCases) {
        SCOPED_TRACE(field.what);
        // IsFieldSelected sees only the flags and would drop kField2, while the last case expects
        // the frame to be laid because the pin cannot read them.
        if (field.withSample2) {
            EXPECT_EQ(IsFieldSelected(field.flags), field.selected);
        }
        SetEvent(m_events->Start());
        EXPECT_EQ(Deliver(++index, field.flags, field.withSample2), S_OK);
        if (field.selected) {
            EXPECT_TRUE(m_events->TakeReady());
            EXPECT_FALSE(m_events->TakeStart()) << "the request was taken";
            laid = index;
        } else {
            EXPECT_FALSE(m_events->TakeReady());
            // TakeStart also consumes the signal, so the next case begins with a fresh request and
            // not with a leftover one.
            EXPECT_TRUE(m_events->TakeStart()) << "a dropped field leaves the request";
        }
        EXPECT_EQ(RegionIndex(), laid);
    }
}

TEST_F(PausedSink, AutoResetStartAdmitsOneFramePerSignal) {
    Open(false);
    EXPECT_EQ(Deliver(1), S_OK) << "nobody asked";
    EXPECT_FALSE(m_events->TakeReady());
    EXPECT_EQ(RegionIndex(), -1) << "the region is untouched";

    SetEvent(m_events->Start());
    EXPECT_EQ(Deliver(2), S_OK);
    // The request was used up by frame 2, so this sample is accepted with S_OK but neither laid
    // nor announced.
    EXPECT_EQ(Deliver(3), S_OK);
    EXPECT_TRUE(m_events->TakeReady());
    EXPECT_FALSE(m_events->TakeReady()) << "one announcement";
    EXPECT_EQ(RegionIndex(), 2) << "the second sample leaves the first frame in place";
    EXPECT_EQ(m_view.Header().dataLength, kFrameBytes);
}

TEST_F(PausedSink, ManualResetStartAdmitsEverySample) {
    Open(true);
    SetEvent(m_events->Start());
    for (LONG index = 1; index <= 3; ++index) {
        EXPECT_EQ(Deliver(index), S_OK);
        EXPECT_TRUE(m_events->TakeReady());
        EXPECT_EQ(RegionIndex(), index);
    }
    // Unlike an auto-reset event, this one is not cleared by the sink's wait; the consumer has to
    // end the flow itself.
    ResetEvent(m_events->Start());
    EXPECT_EQ(Deliver(4), S_OK);
    EXPECT_FALSE(m_events->TakeReady());
    EXPECT_EQ(RegionIndex(), 3);
}

TEST_F(PausedSink, FailingGetPointerReturnsItsErrorAndLeavesTheRequest) {
    Open(false);
    CFakeSample sample(kFrameBytes, true);
    FillTestFrame(sample.Buffer().data(), kFrameBytes, 1);
    sample.SetPointerResult(E_ACCESSDENIED);
    SetEvent(m_events->Start());
    // The sample's own error must come back unchanged, and the request must not be consumed before
    // the data pointer is known to be good; the next delivery relies on that.
    EXPECT_EQ(m_graph.SinkInput()->Receive(&sample), E_ACCESSDENIED);
    EXPECT_FALSE(m_events->TakeReady());
    EXPECT_EQ(RegionIndex(), -1);
    EXPECT_EQ(Deliver(2), S_OK) << "the request waited for a sample that can be laid";
    EXPECT_TRUE(m_events->TakeReady());
    EXPECT_EQ(RegionIndex(), 2);
}

TEST_F(PausedSink, WithoutViewSamplesAreDroppedAndTheRequestWaits) {
    {
        // The failure lasts until the end of this block, so the second Pause below can map the
        // region.
        CMapViewFailure failure;
        ASSERT_TRUE(failure.Active());
        Open(false, MakeYuy2Type(kSide, kSide), HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY));
    }
    FILTER_STATE state = State_Stopped;
    EXPECT_EQ(m_graph.SinkFilter()->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Paused) << "the state change goes ahead";
    EXPECT_FALSE(MappingExists(m_name));
    SetEvent(m_events->Start());
    EXPECT_EQ(Deliver(1), S_OK) << "S_FALSE would stop the upstream filter";
    EXPECT_FALSE(m_events->TakeReady()) << "nothing laid, nothing announced";
    EXPECT_TRUE(m_events->TakeStart()) << "the request waits";
    // The check above consumed the signal; setting it again restores the waiting request for the
    // second half of the test.
    SetEvent(m_events->Start());

    // Pausing again opens the channel; the waiting request is answered.
    ASSERT_EQ(m_graph.SinkFilter()->Pause(), S_OK);
    ASSERT_TRUE(m_view.Open(m_name));
    EXPECT_EQ(Deliver(2), S_OK);
    EXPECT_TRUE(m_events->TakeReady());
    EXPECT_EQ(RegionIndex(), 2);
}

TEST_F(PausedSink, RefusedTypeInASampleStopsTheStreamUntilAFlush) {
    Open(false);
    // Without this the filter graph manager would handle EC_COMPLETE itself instead of leaving it
    // in the event queue.
    m_graph.Events()->CancelDefaultHandling(EC_COMPLETE);
    SetEvent(m_events->Start());

    // A new type the pin accepts, one with the named rows, becomes the
    // connection's type; frames keep the geometry of the named format.
    CMediaType slower = MakeYuy2Type(kSide, kSide);
    // Only the frame time differs, so the layout of the rows stays the same while the two types
    // still compare unequal. That makes the comparison with the connection's type below
    // meaningful.
    reinterpret_cast<VIDEOINFOHEADER*>(slower.Format())->AvgTimePerFrame = 666666;
    CFakeSample accepted(kFrameBytes, true);
    FillTestFrame(accepted.Buffer().data(), kFrameBytes, 1);
    accepted.SetNewMediaType(&slower);
    EXPECT_EQ(m_graph.SinkInput()->Receive(&accepted), S_OK);
    EXPECT_TRUE(m_events->TakeReady());
    EXPECT_EQ(RegionIndex(), 1);
    CMediaType connected;
    ASSERT_EQ(m_graph.SinkPin()->ConnectionMediaType(&connected), S_OK);
    EXPECT_TRUE(connected == slower);

    CMediaType refused = MakeYuy2Type(kSide, kSide);
    refused.SetSubtype(&MEDIASUBTYPE_RGB24);
    // The buffer is left without a test frame, since a sample of a refused type must never reach
    // the region.
    CFakeSample changed(kFrameBytes, true);
    changed.SetNewMediaType(&refused);
    SetEvent(m_events->Start());
    EXPECT_EQ(m_graph.SinkInput()->Receive(&changed), VFW_E_INVALIDMEDIATYPE);
    EXPECT_EQ(Deliver(2), VFW_E_RUNTIME_ERROR) << "every further sample fails";
    // This takes the request set before the refused sample, showing that neither that sample nor
    // the failing one after it used it.
    EXPECT_TRUE(m_events->TakeStart()) << "and takes no request";
    EXPECT_TRUE(WaitForGraphEvent(m_graph.Events(), EC_ERRORABORT, 20000));

    EXPECT_EQ(m_graph.SinkPin()->BeginFlush(), S_OK);
    EXPECT_EQ(Deliver(3), S_FALSE) << "flushing";
    // Ending the flush clears the error state as well: the next delivery succeeds without stopping
    // the sink or connecting again.
    EXPECT_EQ(m_graph.SinkPin()->EndFlush(), S_OK);
    SetEvent(m_events->Start());
    EXPECT_EQ(Deliver(4), S_OK);
    EXPECT_TRUE(m_events->TakeReady());
    EXPECT_EQ(RegionIndex(), 4);
}

}  // namespace
