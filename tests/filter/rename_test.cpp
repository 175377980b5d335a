// SetFileName while the streaming thread copies large frames: the frame in
// the region is never torn.

#include <gtest/gtest.h>

#include <windows.h>

#include "largeframestream.h"
#include "videotype.h"

namespace {

TEST_F(LargeFrameStream, RenamingDuringFrameCopiesNeverTearsAFrame) {
    CWatchdog watchdog(kWatchdogMs, "SetFileName during frame copies");
    // A format whose frames would differ from the streaming one in the header
    // and in every row after the first half.
    CMediaType other = MakeYuy2Type(kWidth, kHeight / 2);
    for (int cycle = 0; cycle < 150 && !HasFailure(); ++cycle) {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle);
        ASSERT_EQ(m_graph.FileSink()->SetFileName(m_name.c_str(), &m_type), S_OK);
        StartStreaming(cycle);
        if (HasFailure()) break;
        // Renaming an open channel closes its backing file: no frame is laid
        // after it, and the one in the region must be whole and unchanged.
        ASSERT_EQ(m_graph.FileSink()->SetFileName(m_name.c_str(), &other), S_OK);
        ExpectNoFrameAfterwards();
    }
}

}  // namespace
