// SetFileName while the streaming thread copies large frames: frames go on,
// and the frame in the region is never torn.

#include <gtest/gtest.h>

#include <windows.h>

#include "largeframestream.h"
#include "testprocess.h"
#include "videotype.h"

namespace {

TEST_F(LargeFrameStream, RenamingDuringFrameCopiesNeverTearsAFrame) {
    CWatchdog watchdog(kWatchdogMs, "SetFileName during frame copies");
    ASSERT_EQ(m_graph.FileSink()->SetFileName(m_name.c_str(), &m_type), S_OK);
    for (int cycle = 0; cycle < 150 && !HasFailure(); ++cycle) {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle);
        StartStreaming(cycle);
        if (HasFailure()) break;
        // Naming the open channel again waits for the frame being copied and
        // then reopens the channel: frames go on in the consumer's view.
        ASSERT_EQ(m_graph.FileSink()->SetFileName(m_name.c_str(), &m_type), S_OK);
        m_events->TakeReady();
        ASSERT_EQ(WaitForSingleObject(m_events->Ready(), kFrameTimeoutMs), WAIT_OBJECT_0)
            << "no frame after the rename";
        // The sink's Stop waits for a copy in progress; then the region holds
        // the last frame laid, whole.
        ASSERT_EQ(m_graph.SinkFilter()->Stop(), S_OK);
        ExpectNoFrameAfterwards();
    }
}

}  // namespace
