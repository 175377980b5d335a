/*
 * Brings a graph to a chosen moment within a frame period and later checks that the region has
 * gone quiet. SetUp builds and connects the graph once per test. StartStreaming and
 * ExpectNoFrameAfterwards then alternate, the second closing the view and resetting the start
 * event that the first opened and set.
 */
#include "largeframestream.h"

#include <cstring>

#include "regionframe.h"
#include "videotype.h"

namespace {

LONGLONG Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

}  // namespace

void LargeFrameStream::SetUp() {
    m_type = MakeYuy2Type(kWidth, kHeight);
    TestSourceConfig config;
    config.frameLimit = -1;
    config.bufferCount = 3;
    ASSERT_EQ(m_graph.Build(m_type, config), S_OK);
    ASSERT_EQ(m_graph.Connect(&m_type), S_OK);
    m_name = UniqueChannelName(L"large");
    m_events.reset(new CConsumerEvents(m_name, true));
    ASSERT_TRUE(m_events->Valid());
}

void LargeFrameStream::StartStreaming(int cycle) {
    ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Run()));
    ASSERT_TRUE(m_view.Open(m_name));
    SetEvent(m_events->Start());
    LONGLONG ready[3];
    for (LONGLONG& at : ready) {
        ASSERT_EQ(WaitForSingleObject(m_events->Ready(), kFrameTimeoutMs), WAIT_OBJECT_0);
        at = Now();
    }
    const LONGLONG period = ready[2] - ready[1];
    // For cycle 5, 35 % 32 is 3, so the target lies 3/128 of a period before the next expected
    // signal. As 7 and 32 share no factor, 32 cycles in a row visit 32 different offsets.
    const LONGLONG target = ready[2] + period - period * ((cycle * 7) % 32) / 128;
    while (Now() < target) {
    }
}

void LargeFrameStream::ExpectNoFrameAfterwards() {
    // The consumer stops asking: stopping the running graph pauses the sink
    // first, which opens the channel again.
    ResetEvent(m_events->Start());
    // Clears a signal from earlier frames, which the check after Stop would otherwise count.
    m_events->TakeReady();
    LONG index = -1;
    std::string why;
    ASSERT_TRUE(ReadRegionFrame(m_view.Data(), kWidth, kHeight, &index, &why)) << why;
    ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Stop()));
    EXPECT_FALSE(m_events->TakeReady()) << "a frame was announced afterwards";
    // A later frame would have changed the number in its first row.
    LONG after = -1;
    std::memcpy(&after, m_view.Rows(), sizeof(after));
    EXPECT_EQ(after, index) << "a frame was laid afterwards";
    m_view.Close();
}
