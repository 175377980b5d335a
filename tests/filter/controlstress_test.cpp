// Control calls at random against a streaming sink, with two consumers, each
// on its own channel name and holding its view: every ready signal a consumer
// gets means a whole frame in the region of the name it asked on.

#include <gtest/gtest.h>

#include <windows.h>
#include <strmif.h>
#include <control.h>

#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "regionframe.h"
#include "sinkgraph.h"
#include "sinktestutil.h"
#include "videotype.h"

namespace {

const LONG kWidth = 64;
const LONG kHeight = 48;
const int kOperations = 600;
const DWORD kWatchdogMs = 240000;

// Asks for one frame at a time on its channel, waits for the answer as long as
// it takes, and checks every frame announced. It asks only while it holds its
// view, which it maps as soon as the sink has made the mapping.
class CCheckingConsumer {
public:
    explicit CCheckingConsumer(const wchar_t* tag) : m_name(UniqueChannelName(tag)), m_events(m_name) {}
    ~CCheckingConsumer() { Finish(); }

    const std::wstring& Name() const { return m_name; }
    bool Valid() const { return m_events.Valid(); }
    void Start() { m_thread = std::thread([this] { Consume(); }); }
    void Finish() {
        m_done = true;
        if (m_thread.joinable()) m_thread.join();
    }
    LONG Answered() const { return m_answered; }
    std::string FirstFailure() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failure;
    }

private:
    void Consume() {
        while (!m_done) {
            if (!m_view.Data() && !m_view.Open(m_name)) {
                Sleep(1);
                continue;
            }
            SetEvent(m_events.Start());
            while (!m_done && WaitForSingleObject(m_events.Ready(), 20) == WAIT_TIMEOUT) {
            }
            if (m_done) break;
            LONG index = -1;
            std::string why;
            if (!ReadRegionFrame(m_view.Data(), kWidth, kHeight, &index, &why)) {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_failure.empty()) m_failure = "announced without a whole frame: " + why;
            }
            ++m_answered;
        }
    }

    const std::wstring m_name;
    CConsumerEvents m_events;
    CRegionView m_view;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<LONG> m_answered{0};
    std::mutex m_mutex;
    std::string m_failure;
};

TEST(SinkControlStress, EveryAnnouncementIsAWholeFrameOfTheNameAskedOn) {
    CWatchdog watchdog(kWatchdogMs, "control calls against a streaming sink");
    CMediaType type = MakeYuy2Type(kWidth, kHeight);
    TestSourceConfig config;
    config.frameLimit = -1;
    config.frameIntervalMs = 1;
    CSinkGraph graph;
    ASSERT_EQ(graph.Build(type, config), S_OK);
    ASSERT_EQ(graph.Connect(&type), S_OK);
    CCheckingConsumer consumers[2] = {CCheckingConsumer(L"stressa"), CCheckingConsumer(L"stressb")};
    for (CCheckingConsumer& consumer : consumers) {
        ASSERT_TRUE(consumer.Valid());
        consumer.Start();
    }

    std::mt19937 random(20261224);
    int named = 0;
    ASSERT_EQ(graph.FileSink()->SetFileName(consumers[named].Name().c_str(), &type), S_OK);
    for (int operation = 0; operation < kOperations; ++operation) {
        switch (random() % 6) {
        case 0:
            graph.Control()->Stop();
            break;
        case 1:
            graph.Control()->Pause();
            break;
        case 2:
        case 3:
            graph.Control()->Run();
            break;
        case 4:
            named = static_cast<int>(random() % 2);
            EXPECT_EQ(graph.FileSink()->SetFileName(consumers[named].Name().c_str(), &type), S_OK);
            break;
        default:
            graph.SinkPin()->BeginFlush();
            graph.SinkPin()->EndFlush();
            break;
        }
        Sleep(random() % 4);
    }
    // Each name in turn while running: a request left waiting is answered.
    ASSERT_TRUE(SUCCEEDED(graph.Control()->Run()));
    for (int name = 0; name < 2; ++name) {
        const LONG before = consumers[name].Answered();
        ASSERT_EQ(graph.FileSink()->SetFileName(consumers[name].Name().c_str(), &type), S_OK);
        for (int wait = 0; wait < 2000 && consumers[name].Answered() == before; ++wait) Sleep(5);
        EXPECT_GT(consumers[name].Answered(), before) << "consumer " << name << " is served again";
    }
    graph.Control()->Stop();
    for (CCheckingConsumer& consumer : consumers) {
        consumer.Finish();
        EXPECT_EQ(consumer.FirstFailure(), "");
        EXPECT_GT(consumer.Answered(), 0);
    }
}

}  // namespace
