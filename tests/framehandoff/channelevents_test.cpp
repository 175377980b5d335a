#include <gtest/gtest.h>

#include <string>

#include "ansitext.h"
#include "channelevents.h"
#include "consumerchannel.h"
#include "handleleaks.h"
#include "scopedhandle.h"
#include "uniquename.h"

namespace {

bool EventExists(const std::string& name) {
    CKernelHandle event;
    event.Reset(OpenEventA(SYNCHRONIZE, FALSE, name.c_str()));
    return event.IsOpen();
}

TEST(ChannelEvents, WithoutEventsNothingIsPolledOrSignalled) {
    CChannelEvents events;
    EXPECT_EQ(events.StartEvent(), nullptr);
    EXPECT_EQ(events.ReadyEvent(), nullptr);
    EXPECT_FALSE(events.PollStart());
    events.SignalReady();
    EXPECT_EQ(events.Refusal(), S_OK) << "nothing asked for yet";

    // The consumer has not created them: both stay null, and the refusal says why.
    events.OpenEvents(Widen(UniqueName("absent") + ".tmp").c_str());
    EXPECT_EQ(events.StartEvent(), nullptr);
    EXPECT_EQ(events.ReadyEvent(), nullptr);
    EXPECT_FALSE(events.PollStart());
    EXPECT_EQ(events.Refusal(), kEventsMissingRefusal);
}

TEST(ChannelEvents, OpensTheConsumersEventsByTheChannelName) {
    const std::wstring name = Widen(UniqueName("ev") + ".tmp");
    CConsumerEvents consumer(name);
    ASSERT_TRUE(consumer.Valid());
    CChannelEvents events;
    events.OpenEvents(name.c_str());
    ASSERT_NE(events.StartEvent(), nullptr);
    ASSERT_NE(events.ReadyEvent(), nullptr);
    EXPECT_EQ(events.Refusal(), S_OK);

    EXPECT_FALSE(events.PollStart());
    SetEvent(consumer.Start());
    EXPECT_TRUE(events.PollStart());
    EXPECT_FALSE(events.PollStart()) << "the poll takes the auto-reset signal";

    EXPECT_EQ(WaitForSingleObject(consumer.Ready(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    events.SignalReady();
    EXPECT_EQ(WaitForSingleObject(consumer.Ready(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(ChannelEvents, OnlyTheEventThatExistsIsOpened) {
    const std::string base = UniqueName("half");
    CKernelHandle start;
    start.Reset(CreateEventA(nullptr, FALSE, FALSE, ("Ox_Start" + base).c_str()));
    CChannelEvents events;
    events.OpenEvents(Widen(base + ".tmp").c_str());
    EXPECT_NE(events.StartEvent(), nullptr);
    EXPECT_EQ(events.ReadyEvent(), nullptr);
    EXPECT_EQ(events.Refusal(), kEventsMissingRefusal);
    events.SignalReady();
}

TEST(ChannelEvents, EachOpenEventsClosesThePairItHeld) {
    const std::string first = UniqueName("first");
    const std::string second = UniqueName("second");
    CChannelEvents events;
    {
        CConsumerEvents consumer(Widen(first + ".tmp"));
        events.OpenEvents(Widen(first + ".tmp").c_str());
        ASSERT_NE(events.StartEvent(), nullptr);
    }
    // Only the held handles keep the first pair alive now.
    ASSERT_TRUE(EventExists("Ox_Start" + first));
    ASSERT_TRUE(EventExists("Ox_Ready" + first));

    CConsumerEvents consumer(Widen(second + ".tmp"));
    events.OpenEvents(Widen(second + ".tmp").c_str());
    EXPECT_FALSE(EventExists("Ox_Start" + first));
    EXPECT_FALSE(EventExists("Ox_Ready" + first));
    EXPECT_NE(events.StartEvent(), nullptr);
    EXPECT_NE(events.ReadyEvent(), nullptr);

    // A name without base name closes the pair and opens nothing; the
    // channel refuses such a name itself.
    events.OpenEvents(L"abc");
    EXPECT_EQ(events.StartEvent(), nullptr);
    EXPECT_EQ(events.ReadyEvent(), nullptr);
    EXPECT_EQ(events.Refusal(), S_OK);
    events.OpenEvents(Widen(second + ".tmp").c_str());
    events.OpenEvents(nullptr);
    EXPECT_EQ(events.StartEvent(), nullptr);
}

TEST(ChannelEvents, DestructionAndRepeatedOpensLeakNoHandles) {
    const std::wstring name = Widen(UniqueName("leak") + ".tmp");
    CConsumerEvents consumer(name);
    // The second open has to close the handles of the first, and the destructor those of the
    // second. The consumer stays outside, so its own handles are not part of a cycle.
    const auto cycle = [&] {
        CChannelEvents events;
        events.OpenEvents(name.c_str());
        events.OpenEvents(name.c_str());
    };
    long leaked = 0;
    if (!CountLeakedHandles(cycle, &leaked)) GTEST_SKIP() << "the runtime does not report handle counts";
    EXPECT_EQ(leaked, 0);
}

}  // namespace
