#pragma once
// A 1920 x 1080 test source streaming into the sink without end, for tests
// that change the sink while the streaming thread copies large frames.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "consumerchannel.h"
#include "mediatype.h"
#include "sinkgraph.h"
#include "testprocess.h"

// Generous bounds: a frame that does not come, or a test that does not end,
// fails the run instead of hanging it.
const DWORD kFrameTimeoutMs = 20000;
const DWORD kWatchdogMs = 240000;

// The consumer keeps its start event signalled (manual reset), so that the
// streaming thread lays every sample it delivers.
class LargeFrameStream : public ::testing::Test {
protected:
    static const LONG kWidth = 1920;
    static const LONG kHeight = 1080;

    void SetUp() override;

    // Runs the graph and asks for every frame; then waits for a moment inside
    // a later frame copy, which ends with that frame's ready signal. The moment
    // moves over the last quarter of the frame period from cycle to cycle.
    void StartStreaming(int cycle);

    // After the sink's own Stop returned: the
    // region holds one whole frame, and it stays the last one while the graph
    // stops and the streaming thread ends.
    void ExpectNoFrameAfterwards();

    CMediaType m_type;
    CSinkGraph m_graph;
    std::wstring m_name;
    std::unique_ptr<CConsumerEvents> m_events;
    CRegionView m_view;
};
