// Control calls at random against a streaming sink, with two consumers, each
// on its own channel name and holding its view: every ready signal a consumer
// gets means a whole frame in the region of the name it asked on. And formats
// switched on one name while its consumer keeps a view and maps anew at its
// own pace: no frame claims rows past the section, every frame is whole.

#include <gtest/gtest.h>

#include <windows.h>
#include <strmif.h>
#include <control.h>

#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "consumerchannel.h"
#include "regionframe.h"
#include "scopedhandle.h"
#include "sinkgraph.h"
#include "sourcetag.h"
#include "testprocess.h"
#include "videotype.h"
#include "win32result.h"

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

// The consumer of one name whose format the host switches. It keeps its view
// until it is told that the format changed, then maps anew once the sink has
// made the mapping, as consumer writers are told to. Every frame announced is
// checked against the section it lies in before a row is read.
class CRemappingConsumer {
public:
    explicit CRemappingConsumer(const std::wstring& name)
        : m_name(name), m_events(name) {
        m_changed.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    }
    ~CRemappingConsumer() { Finish(); }

    bool Valid() const { return m_events.Valid() && m_changed.IsOpen(); }
    void Start() { m_thread = std::thread([this] { Consume(); }); }
    void Finish() {
        m_done = true;
        if (m_thread.joinable()) m_thread.join();
    }
    void FormatChanged() {
        ++m_generation;
        SetEvent(m_changed.Get());
    }
    // Views let go after a change so far.
    LONG Unmapped() const { return m_unmapped; }
    LONG Answered() const { return m_answered; }
    std::string FirstFailure() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failure;
    }

private:
    LONGLONG FileSize() const {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        if (!GetFileAttributesExW(m_name.c_str(), GetFileExInfoStandard, &data)) return -1;
        return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    void Fail(const std::string& why) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failure.empty()) m_failure = why;
    }
    void Consume() {
        int mappedGeneration = -1;
        LONGLONG viewSize = 0;
        bool asked = false;
        // A request answered before a remap was laid into the region let go;
        // its ready can still come after it, over a fresh region whose
        // header reads all zero. That answer is lost, not damaged: ask again.
        bool remapped = false;
        while (!m_done) {
            if (mappedGeneration != m_generation) {
                remapped = true;
                const int generation = m_generation;
                if (m_view.Data()) {
                    m_view.Close();
                    ++m_unmapped;
                }
                // Only a mapping grows the file: the section mapped now is as
                // large as the file is now.
                if (!m_view.Open(m_name)) {
                    Sleep(1);
                    continue;
                }
                viewSize = FileSize();
                mappedGeneration = generation;
            }
            // One request at a time: one left open across a change is still
            // answered, and a second would let the sink overwrite the frame
            // being read.
            if (!asked) SetEvent(m_events.Start());
            asked = true;
            const HANDLE waits[] = {m_events.Ready(), m_changed.Get()};
            DWORD woken = WAIT_TIMEOUT;
            while (!m_done && woken == WAIT_TIMEOUT) woken = WaitForMultipleObjects(2, waits, FALSE, 20);
            if (woken != WAIT_OBJECT_0) continue;
            asked = false;
            const FrameHeader header = m_view.Header();
            const bool freshRegion = header.dataLength == 0 && header.width == 0 && header.height == 0;
            if (remapped && freshRegion) continue;
            remapped = false;
            const LONGLONG claimed = sizeof(FrameHeader) + static_cast<LONGLONG>(header.height) * header.width * 2;
            const LONGLONG fileSize = FileSize();
            if (claimed > fileSize || claimed > viewSize) {
                Fail("a frame of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                     " claims " + std::to_string(claimed) + " bytes, the section holds " + std::to_string(fileSize) +
                     ", the view " + std::to_string(viewSize));
                continue;
            }
            LONG index = -1;
            std::string why;
            if (!ReadRegionFrame(m_view.Data(), header.width, header.height, &index, &why)) {
                Fail("announced without a whole frame: " + why);
            } else if (header.width != 320 && header.width != 640) {
                Fail("a frame of neither format: width " + std::to_string(header.width));
            }
            ++m_answered;
        }
    }

    const std::wstring m_name;
    CConsumerEvents m_events;
    CRegionView m_view;
    CKernelHandle m_changed;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_generation{0};
    std::atomic<LONG> m_unmapped{0};
    std::atomic<LONG> m_answered{0};
    std::mutex m_mutex;
    std::string m_failure;
};

TEST(SinkFormatStress, NoFrameClaimsRowsPastTheSectionItLiesIn) {
    CWatchdog watchdog(kWatchdogMs, "format switches under a kept view");
    const CMediaType formats[2] = {MakeYuy2Type(320, 240), MakeYuy2Type(640, 480)};
    TestSourceConfig config;
    config.frameLimit = -1;
    config.frameIntervalMs = 1;
    config.filler = TagFramesWithSource(1);
    CSinkGraph graph;
    ASSERT_EQ(graph.Build(formats[0], config), S_OK);
    ASSERT_EQ(graph.Connect(&formats[0]), S_OK);
    const std::wstring name = UniqueChannelName(L"formats");
    CRemappingConsumer consumer(name);
    ASSERT_TRUE(consumer.Valid());
    consumer.Start();

    std::mt19937 random(20261225);
    const auto expectServed = [&] {
        const LONG before = consumer.Answered();
        for (int wait = 0; wait < 2000 && consumer.Answered() == before; ++wait) Sleep(5);
        EXPECT_GT(consumer.Answered(), before) << "the consumer is served";
    };
    for (int iteration = 0; iteration < 40 && !testing::Test::HasFailure(); ++iteration) {
        SCOPED_TRACE(testing::Message() << "iteration " << iteration);
        const CMediaType& format = formats[random() % 2];
        ASSERT_TRUE(SUCCEEDED(graph.Control()->Stop()));
        // The source follows the format, so that every frame is whole: the
        // sink is named while the new source is not yet connected.
        ASSERT_EQ(graph.ReplaceSource(format, config), S_OK);
        // The consumer hears of the change and lets its view go before the
        // sink opens, as it should, or only after the sink's first try.
        const bool toldFirst = random() % 2 == 0;
        if (toldFirst) {
            const LONG unmapped = consumer.Unmapped();
            consumer.FormatChanged();
            for (int wait = 0; wait < 2000 && consumer.Unmapped() == unmapped; ++wait) Sleep(1);
        }
        ASSERT_EQ(graph.FileSink()->SetFileName(name.c_str(), &format), S_OK);
        ASSERT_EQ(graph.Connect(&format), S_OK);
        HRESULT ran = graph.RunAndTakeRefusal();
        EXPECT_TRUE(ran == S_OK || ran == kRegionTooSmallResult) << std::hex << ran;
        if (!toldFirst) {
            // Meanwhile it asks on with the view it kept.
            Sleep(random() % 30);
            consumer.FormatChanged();
        }
        // The view the consumer kept was too small: stopped and run again
        // once it has let go, the graph serves.
        for (int retry = 0; retry < 400 && ran == kRegionTooSmallResult; ++retry) {
            Sleep(5);
            ASSERT_TRUE(SUCCEEDED(graph.Control()->Stop()));
            ran = graph.RunAndTakeRefusal();
            EXPECT_TRUE(ran == S_OK || ran == kRegionTooSmallResult) << std::hex << ran;
        }
        ASSERT_EQ(ran, S_OK) << "the consumer's new view did not let the sink open";
        if (random() % 2) {
            EXPECT_EQ(graph.FileSink()->SetFileName(name.c_str(), &format), S_OK) << "the same format while running";
        }
        expectServed();
    }
    graph.Control()->Stop();
    consumer.Finish();
    EXPECT_EQ(consumer.FirstFailure(), "");
}

}  // namespace
