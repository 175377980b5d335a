// Another process of the session squats a channel's names before the sink
// opens it: the sink refuses the channel, reports why through the graph,
// writes no byte into what it did not make, and the host stops and releases
// its graph as it would any other.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "childprocess.h"
#include "consumerchannel.h"
#include "framesinkinspector.h"
#include "scopedhandle.h"
#include "sinkgraph.h"
#include "testprocess.h"
#include "uniquename.h"
#include "videotype.h"

namespace {

const LONG kWidth = 320;
const LONG kHeight = 240;
const DWORD kReadyMs = 20000;
const DWORD kCaseMs = 60000;

struct SquatCase {
    const char* mode;  // the squatter's (squatter.cpp)
    HRESULT refusal;
};

const SquatCase kCases[] = {
    // Its own small section under the mapping name, the backing file kept
    // mapped so that the sink cannot empty it: the section is handed back by
    // name, and its view is smaller than the region.
    {"small-section-file-kept", kRegionTooSmallResult},
    // The same with the file free: emptied, it holds no section of the name.
    {"small-section-file-free", kMappingTakenResult},
    // The paging file's, as in the report of the fault: 64 KiB under a 4 MiB file.
    {"small-pagefile-file-kept", kRegionTooSmallResult},
    {"large-pagefile-file-free", kMappingTakenResult},
    // Sections that hold the region, the file kept: handed back by name, they
    // lie over other pages than the file's.
    {"large-pagefile-file-kept", kMappingTakenResult},
    {"large-section-file-kept", kMappingTakenResult},
    // An object of another type, or a mutex, under the sinks' claim name.
    {"claim-event", kChannelBusyResult},
    {"claim-mutex", kChannelBusyResult},
};

class SquattedChannel : public ::testing::TestWithParam<SquatCase> {};

TEST_P(SquattedChannel, IsRefusedWithItsReasonAndNothingOfTheSquatterIsWritten) {
    const SquatCase& c = GetParam();
    CWatchdog watchdog(kCaseMs, "a squatted channel");
    const std::wstring name = UniqueChannelName(L"squat");
    CConsumerEvents events(name);
    ASSERT_TRUE(events.Valid());
    const CMediaType type = MakeYuy2Type(kWidth, kHeight);
    CSinkGraph graph;
    TestSourceConfig config;
    config.frameLimit = -1;
    config.frameIntervalMs = 2;
    ASSERT_EQ(graph.Build(type, config), S_OK);
    ASSERT_EQ(graph.Connect(&type), S_OK);
    ASSERT_EQ(graph.FileSink()->SetFileName(name.c_str(), &type), S_OK) << "nobody holds the name yet";

    const std::string readyName = UniqueName("squatready");
    const std::string checkName = UniqueName("squatcheck");
    CKernelHandle ready;
    CKernelHandle check;
    ready.Reset(CreateEventA(nullptr, TRUE, FALSE, readyName.c_str()));
    check.Reset(CreateEventA(nullptr, TRUE, FALSE, checkName.c_str()));
    ASSERT_TRUE(ready.IsOpen() && check.IsOpen());
    const std::wstring file = TestFolder() + L"\\" + name;
    const std::string base = BaseNameOf(name);
    const std::wstring command = L"\"" + SiblingProgramPath(L"filter_squatter.exe") + L"\" " +
                                 std::wstring(c.mode, c.mode + strlen(c.mode)) + L" " +
                                 std::wstring(base.begin(), base.end()) + L" \"" + file + L"\" " +
                                 std::wstring(readyName.begin(), readyName.end()) + L" " +
                                 std::wstring(checkName.begin(), checkName.end());
    CChildProcess squatter;
    ASSERT_TRUE(squatter.Start(command));
    const HANDLE waits[2] = {ready.Get(), squatter.Handle()};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, kReadyMs), WAIT_OBJECT_0) << "the squatter did not set up";

    if (c.refusal == kChannelBusyResult) {
        EXPECT_EQ(graph.FileSink()->SetFileName(name.c_str(), &type), kChannelBusyResult)
            << "a stopped sink finds the name held";
    }
    EXPECT_EQ(graph.RunAndTakeRefusal(), c.refusal) << "Run succeeds, its queue holds the refusal";
    EXPECT_EQ(CFrameSinkInspector::Channel(graph.Sink()).View(), nullptr) << "the sink keeps no view";
    EXPECT_FALSE(events.RequestFrame(300)) << "no frame is announced";
    EXPECT_TRUE(SUCCEEDED(graph.Control()->Stop()));

    SetEvent(check.Get());
    DWORD exitCode = 2;
    ASSERT_TRUE(squatter.Wait(kReadyMs, &exitCode)) << "the squatter did not end";
    EXPECT_EQ(exitCode, 0u) << "1: a byte of the squatter's sections changed";
}

INSTANTIATE_TEST_SUITE_P(Squatters, SquattedChannel, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SquatCase>& info) {
                             std::string name = info.param.mode;
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

// The names the kernel objects cannot take are refused when the channel is
// named, with the bare 123, not later as a busy channel.
TEST(ChannelNames, ABackslashInTheBaseNameIsRefusedWith123AtSetFileName) {
    CSinkGraph graph;
    ASSERT_EQ(graph.BuildSink(), S_OK);
    const CMediaType type = MakeYuy2Type(kWidth, kHeight);
    const std::wstring path = TestFolder() + L"\\" + UniqueChannelName(L"slash");
    EXPECT_EQ(graph.FileSink()->SetFileName(path.c_str(), &type), static_cast<HRESULT>(ERROR_INVALID_NAME));
    EXPECT_EQ(graph.SinkFilter()->Pause(), S_OK);
    EXPECT_EQ(CFrameSinkInspector::Channel(graph.Sink()).View(), nullptr);
    EXPECT_TRUE(SUCCEEDED(graph.SinkFilter()->Stop()));
}

}  // namespace
