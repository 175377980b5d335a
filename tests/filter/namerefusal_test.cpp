// A name that cannot open a channel: SetFileName answers with the bare 123
// or 206, which FAILED() passes, so the running sink tells the host why
// through the graph, as it does for every other refusal of its channel.

#include <gtest/gtest.h>

#include <windows.h>
#include <evcode.h>

#include <string>
#include <vector>

#include "consumerchannel.h"
#include "framesinkinspector.h"
#include "grapheventqueue.h"
#include "sinkgraph.h"
#include "testprocess.h"
#include "videotype.h"

namespace {

const LONG kWidth = 320;
const LONG kHeight = 240;
// A graph's state change or teardown that hangs fails the test instead.
const DWORD kWatchdogMs = 60000;

struct RefusedName {
    const char* what;
    std::wstring name;
    HRESULT bareCode;  // SetFileName's
    HRESULT reason;    // EC_ERRORABORT's first parameter
};

std::vector<RefusedName> RefusedNames() {
    return {
        {"a backslash path", TestFolder() + L"\\" + UniqueChannelName(L"slash"), ERROR_INVALID_NAME,
         HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
        {"two characters: no base name", L"q7", ERROR_INVALID_NAME, HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
        {"260 characters: an ANSI path over MAX_PATH", std::wstring(260, L'n'), ERROR_INVALID_NAME,
         HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
        {"261 characters", std::wstring(261, L'n'), ERROR_FILENAME_EXCED_RANGE,
         HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
        // Characters that the ANSI code page of the tests (1252) lacks: its
        // narrow form would name a look-alike file.
        {"characters without an ANSI form", UniqueChannelName(L"\u6a21\u5757"), ERROR_INVALID_NAME,
         HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION)},
        {"a character with a best-fit look-alike", UniqueChannelName(L"\u0108am"), ERROR_INVALID_NAME,
         HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION)},
    };
}

// A graph of the test source connected to the sink, as a host builds it.
void BuildConnected(CSinkGraph& graph) {
    const CMediaType type = MakeYuy2Type(kWidth, kHeight);
    ASSERT_EQ(graph.Build(type, TestSourceConfig()), S_OK);
    ASSERT_EQ(graph.Connect(&type), S_OK);
}

const CFrameChannel& ChannelOf(const CSinkGraph& graph) { return CFrameSinkInspector::Channel(graph.Sink()); }

TEST(NameRefusal, ANameThatOpensNoChannelKeepsItsBareCodeAndRunPostsWhyOnce) {
    CWatchdog watchdog(kWatchdogMs, "graphs of names that open no channel");
    for (const RefusedName& c : RefusedNames()) {
        SCOPED_TRACE(c.what);
        CSinkGraph graph;
        BuildConnected(graph);
        const CMediaType type = MakeYuy2Type(kWidth, kHeight);
        EXPECT_EQ(graph.FileSink()->SetFileName(c.name.c_str(), &type), c.bareCode);

        TakeGraphEvents(graph.Events());
        ASSERT_EQ(graph.Control()->Run(), S_OK) << "the graph runs, without a channel";
        LONG_PTR reason = S_OK;
        EXPECT_TRUE(WaitForGraphEvent(graph.Events(), EC_ERRORABORT, 0, &reason)) << "queued before Run returned";
        EXPECT_EQ(static_cast<HRESULT>(reason), c.reason);
        EXPECT_EQ(CountGraphEvents(graph.Events(), EC_ERRORABORT), 0) << "one refusal, one event";
        EXPECT_EQ(ChannelOf(graph).View(), nullptr);

        // Stopped and run again, the sink tries again and says so again.
        ASSERT_TRUE(SUCCEEDED(graph.Control()->Stop()));
        EXPECT_EQ(graph.RunAndTakeRefusal(), c.reason);
        ASSERT_TRUE(SUCCEEDED(graph.Control()->Stop()));
    }
}

// A connected graph of its own for each test, under a watchdog that covers
// its teardown too.
class NameRefusalGraph : public ::testing::Test {
protected:
    void SetUp() override { BuildConnected(m_graph); }

    CWatchdog m_watchdog{kWatchdogMs, "a graph of a sink whose name opens no channel"};
    CSinkGraph m_graph;
    const CMediaType m_type = MakeYuy2Type(kWidth, kHeight);
};

TEST_F(NameRefusalGraph, ASinkNeverNamedPostsNothing) {
    EXPECT_EQ(m_graph.RunAndTakeRefusal(), S_OK);
    EXPECT_EQ(m_graph.Control()->Pause(), S_OK);
    EXPECT_EQ(CountGraphEvents(m_graph.Events(), EC_ERRORABORT), 0);
    EXPECT_EQ(ChannelOf(m_graph).View(), nullptr);
}

// After a 206 the sink keeps the name it held, but serves no channel under
// it: frames would go to a name the host has given up.
TEST_F(NameRefusalGraph, ANameRefusedAsTooLongClosesTheChannelUntilTheNextNameIsTaken) {
    const std::wstring name = UniqueChannelName(L"kept");
    CConsumerEvents events(name);
    ASSERT_EQ(m_graph.FileSink()->SetFileName(name.c_str(), &m_type), S_OK);
    ASSERT_EQ(m_graph.RunAndTakeRefusal(), S_OK);
    ASSERT_NE(ChannelOf(m_graph).View(), nullptr);

    const std::wstring tooLong(261, L'n');
    EXPECT_EQ(m_graph.FileSink()->SetFileName(tooLong.c_str(), &m_type),
              static_cast<HRESULT>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(ChannelOf(m_graph).View(), nullptr) << "closed while running";
    LPOLESTR held = nullptr;
    ASSERT_EQ(m_graph.FileSink()->GetCurFile(&held, nullptr), S_OK);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(std::wstring(held), name);
    CoTaskMemFree(held);

    ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Stop()));
    EXPECT_EQ(m_graph.RunAndTakeRefusal(), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(ChannelOf(m_graph).View(), nullptr);

    ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Stop()));
    ASSERT_EQ(m_graph.FileSink()->SetFileName(name.c_str(), &m_type), S_OK);
    EXPECT_EQ(m_graph.RunAndTakeRefusal(), S_OK);
    EXPECT_NE(ChannelOf(m_graph).View(), nullptr);
}

// A sink paused outside a graph has no one to tell; the refusal is not taken
// for told, and the graph it joins hears it at its Run.
TEST_F(NameRefusalGraph, ARefusalThatFoundNoGraphIsPostedLater) {
    ASSERT_EQ(m_graph.FileSink()->SetFileName(L"q7", &m_type), static_cast<HRESULT>(ERROR_INVALID_NAME));
    ASSERT_EQ(m_graph.Graph()->RemoveFilter(m_graph.SinkFilter()), S_OK);
    ASSERT_EQ(m_graph.SinkFilter()->Pause(), S_OK);

    ASSERT_EQ(m_graph.Graph()->AddFilter(m_graph.SinkFilter(), L"Tavrin"), S_OK);
    EXPECT_EQ(m_graph.RunAndTakeRefusal(), HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
    ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Stop()));
}

}  // namespace
