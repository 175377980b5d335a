// The frame channel across bitness, with real processes: the graph and the
// sink in a process of one bitness, the consumer in a process of the other,
// each frame compared byte for byte with the source's.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "peerprograms.h"
#include "testfolder.h"

namespace {

// Long enough never to fire in a healthy run; it only keeps a broken run from hanging.
const DWORD kPeerTimeoutMs = 90000;
const int kFrames = 5;

class CrossBitnessStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string problems = CheckBinaries();
        ASSERT_TRUE(problems.empty()) << problems;
        ASSERT_TRUE(m_folder.Valid());
    }

    CTestFolder m_folder{L"tavrin-crossbitness"};
};

TEST_F(CrossBitnessStreamTest, AConsumerOfTheOtherBitnessGetsEveryFrameAsSent) {
    const struct {
        const char* what;
        const CBitness& graph;
        const CBitness& consumer;
    } directions[] = {
        {"64-bit graph and sink, 32-bit consumer", Bits64(), Bits32()},
        {"32-bit graph and sink, 64-bit consumer", Bits32(), Bits64()},
    };
    const SIZE sizes[] = {{320, 240}, {1920, 1080}};
    int run = 0;
    for (const auto& direction : directions) {
        for (const SIZE& size : sizes) {
            SCOPED_TRACE(std::string(direction.what) + ", " + std::to_string(size.cx) + " x " +
                         std::to_string(size.cy));
            const std::wstring tag = std::to_wstring(++run);
            const std::wstring channel = PeerChannelName(m_folder.Child((L"channel" + tag).c_str()));
            ASSERT_TRUE(CreateDirectoryW(m_folder.Child((L"channel" + tag).c_str()).c_str(), nullptr));
            const CNamedEvent created("xb_created"), running("xb_running"), done("xb_done");
            ASSERT_TRUE(created.Handle() && running.Handle() && done.Handle());

            // The consumer makes the channel's events first, as the protocol has it.
            CPeerRun consumer;
            ASSERT_TRUE(consumer.Start(direction.consumer, "consume",
                                       {channel, std::to_wstring(size.cx), std::to_wstring(size.cy),
                                        std::to_wstring(kFrames), created.Name(), running.Name()},
                                       m_folder.Child((L"consumer" + tag + L".txt").c_str())));
            const HANDLE waits[] = {created.Handle(), consumer.Handle()};
            ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, kPeerTimeoutMs), static_cast<DWORD>(WAIT_OBJECT_0))
                << "the consumer did not make the channel's events: " << consumer.Wait(0).Text();

            CPeerRun host;
            ASSERT_TRUE(host.Start(direction.graph, "serve",
                                   {direction.graph.module, channel, std::to_wstring(size.cx),
                                    std::to_wstring(size.cy), running.Name(), done.Name()},
                                   m_folder.Child((L"host" + tag + L".txt").c_str())));
            // A host that fails ends first; the consumer would only wait for it.
            const HANDLE either[] = {consumer.Handle(), host.Handle()};
            WaitForMultipleObjects(2, either, FALSE, kPeerTimeoutMs);
            const CPeerResult consumed = consumer.Wait(0);
            SetEvent(done.Handle());
            const CPeerResult served = host.Wait(kPeerTimeoutMs);

            EXPECT_TRUE(consumed.Ok()) << "consumer: " << consumed.Text();
            EXPECT_TRUE(served.Ok()) << "host: " << served.Text();
            ASSERT_FALSE(consumed.report.empty());
            ASSERT_FALSE(served.report.empty());
            EXPECT_EQ(consumed.report.front(), direction.consumer.name);
            EXPECT_EQ(served.report.front(), direction.graph.name);
            const std::string module = Narrow(direction.graph.module);
            EXPECT_EQ(lstrcmpiA(served.Module().c_str(), module.c_str()), 0)
                << "the sink came from " << served.Module() << ", not " << module;
        }
    }
}

}  // namespace
