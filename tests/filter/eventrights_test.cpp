// The consumer's events as another process makes them, with the security it
// chooses: the sink asks each event for the one right it uses, so a DACL that
// grants no more still serves frames; events it cannot open reach the host
// as a refusal with the reason, never as a silent time-out.

#include <gtest/gtest.h>

#include <windows.h>
#include <evcode.h>

#include <string>

#include "childprocess.h"
#include "consumerchannel.h"
#include "grapheventqueue.h"
#include "scopedhandle.h"
#include "sinkgraph.h"
#include "testprocess.h"
#include "uniquename.h"
#include "videotype.h"

namespace {

const LONG kWidth = 160;
const LONG kHeight = 120;
const int kFrames = 3;
const DWORD kFrameMs = 20000;
// A consumer that its sink cannot serve asks once, briefly.
const DWORD kRefusedFrameMs = 300;
const DWORD kCaseMs = 90000;

// SYNCHRONIZE | EVENT_MODIFY_STATE, in the SDDL's own hexadecimal.
#define WAIT_AND_SIGNAL L"0x100002"

struct RightsCase {
    const char* name;
    // The events' DACLs; USER stands for the account's SID.
    const wchar_t* startSddl;
    const wchar_t* readySddl;
    HRESULT refusal;  // S_OK: the frames come
};

const RightsCase kCases[] = {
    // What a reader in another process needs of each, and no more.
    {"GrantedWaitAndSignalOnly", L"D:(A;;" WAIT_AND_SIGNAL L";;;USER)", L"D:(A;;" WAIT_AND_SIGNAL L";;;USER)", S_OK},
    // What the sink itself uses: waiting on the start, signalling the ready.
    {"GrantedTheSinksOneRightEach", L"D:(A;;0x100000;;;USER)", L"D:(A;;0x2;;;USER)", S_OK},
    {"DeniedWaitAndSignal", L"D:(D;;" WAIT_AND_SIGNAL L";;;USER)(A;;GA;;;WD)",
     L"D:(D;;" WAIT_AND_SIGNAL L";;;USER)(A;;GA;;;WD)", kEventsDeniedRefusal},
    {"GrantedNothing", L"D:", L"D:", kEventsDeniedRefusal},
};

class GuardedEvents : public ::testing::TestWithParam<RightsCase> {};

TEST_P(GuardedEvents, ServeFramesOrAreRefusedWithTheReason) {
    const RightsCase& c = GetParam();
    CWatchdog watchdog(kCaseMs, "a consumer with guarded events");
    const CMediaType type = MakeYuy2Type(kWidth, kHeight);
    CSinkGraph graph;
    TestSourceConfig config;
    config.frameLimit = -1;
    ASSERT_EQ(graph.Build(type, config), S_OK);
    ASSERT_EQ(graph.Connect(&type), S_OK);

    const std::wstring name = UniqueChannelName(L"guarded");
    const std::wstring created = UniqueName(L"guardedmade");
    const std::wstring go = UniqueName(L"guardedgo");
    CKernelHandle createdEvent;
    CKernelHandle goEvent;
    createdEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, created.c_str()));
    goEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, go.c_str()));
    ASSERT_TRUE(createdEvent.IsOpen() && goEvent.IsOpen());
    const DWORD frameMs = c.refusal == S_OK ? kFrameMs : kRefusedFrameMs;
    const std::wstring command = L"\"" + SiblingProgramPath(L"filter_guardedconsumer.exe") + L"\" " + name +
                                 L" \"" + c.startSddl + L"\" \"" + c.readySddl + L"\" " + created + L" " + go +
                                 L" " + std::to_wstring(kFrames) + L" " + std::to_wstring(kWidth) + L" " +
                                 std::to_wstring(kHeight) + L" " + std::to_wstring(frameMs);
    CChildProcess consumer;
    ASSERT_TRUE(consumer.Start(command, TestFolder().c_str()));
    const HANDLE waits[2] = {createdEvent.Get(), consumer.Handle()};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, kFrameMs), WAIT_OBJECT_0) << "the consumer made no events";

    ASSERT_EQ(graph.FileSink()->SetFileName(name.c_str(), &type), S_OK) << "a stopped sink posts its refusal later";
    EXPECT_EQ(graph.RunAndTakeRefusal(), c.refusal) << "Run succeeds; its queue holds any refusal";
    SetEvent(goEvent.Get());
    DWORD exitCode = 1;
    ASSERT_TRUE(consumer.Wait(kCaseMs / 2, &exitCode)) << "the consumer hung";
    EXPECT_EQ(exitCode, c.refusal == S_OK ? 0u : 3u) << "0: the frames came, 3: one did not";
    EXPECT_EQ(CountGraphEvents(graph.Events(), EC_ERRORABORT), 0) << "one refusal, one event";
    EXPECT_TRUE(SUCCEEDED(graph.Control()->Stop()));
}

INSTANTIATE_TEST_SUITE_P(Rights, GuardedEvents, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RightsCase>& info) {
                             return std::string(info.param.name);
                         });

// Events nobody made: the consumer named the channel before it made them, or
// made them under another name.
class MissingEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_graph.Build(m_type, TestSourceConfig()), S_OK);
        ASSERT_EQ(m_graph.Connect(&m_type), S_OK);
    }

    CWatchdog m_watchdog{kCaseMs, "a sink named without events"};
    CSinkGraph m_graph;
    const CMediaType m_type = MakeYuy2Type(kWidth, kHeight);
};

TEST_F(MissingEvents, AreRefusedByRunOnceAndAgainAfterStop) {
    ASSERT_EQ(m_graph.FileSink()->SetFileName(UniqueChannelName(L"eventless").c_str(), &m_type), S_OK);
    EXPECT_EQ(m_graph.RunAndTakeRefusal(), kEventsMissingRefusal);
    EXPECT_EQ(m_graph.Control()->Pause(), S_OK);
    EXPECT_EQ(CountGraphEvents(m_graph.Events(), EC_ERRORABORT), 0) << "one refusal, one event";
    ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Stop()));
    EXPECT_EQ(m_graph.RunAndTakeRefusal(), kEventsMissingRefusal);
}

TEST_F(MissingEvents, AreRefusedBySetFileNameOnARunningSink) {
    const std::wstring served = UniqueChannelName(L"served");
    CConsumerEvents events(served);
    ASSERT_EQ(m_graph.FileSink()->SetFileName(served.c_str(), &m_type), S_OK);
    ASSERT_EQ(m_graph.RunAndTakeRefusal(), S_OK);

    EXPECT_EQ(m_graph.FileSink()->SetFileName(UniqueChannelName(L"eventless").c_str(), &m_type),
              kEventsMissingRefusal);
    EXPECT_EQ(m_graph.FileSink()->SetFileName(served.c_str(), &m_type), S_OK) << "named back, served again";
    EXPECT_TRUE(events.RequestFrame(kFrameMs));
}

}  // namespace
