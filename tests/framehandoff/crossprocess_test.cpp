#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ansitext.h"
#include "channelevents.h"
#include "childprocess.h"
#include "framechannel.h"
#include "framewriter.h"
#include "guardedbuffer.h"
#include "scopedhandle.h"
#include "testfolder.h"
#include "testvideotype.h"
#include "uniquename.h"

namespace {

// Long enough never to fire in a healthy run; it only keeps a broken run from hanging.
constexpr DWORD kPeerTimeoutMs = 60000;

// The consumer runs in a second process, creates the events, asks for a frame
// and reads the region through its own mapping of the channel's name.
TEST(CrossProcess, ConsumerInAnotherProcessReadsTheFrameAsLaid) {
    // Relative channel names put the backing file into the entered folder.
    CTestFolder folder(L"tavrin-framehandoff", CTestFolder::kEnter);
    ASSERT_TRUE(folder.Valid());
    const std::string base = UniqueName("xp");
    const std::string createdName = UniqueName("created");
    const std::wstring output = folder.Child(Widen(base + ".out").c_str());
    CKernelHandle created;
    created.Reset(CreateEventA(nullptr, TRUE, FALSE, createdName.c_str()));
    ASSERT_TRUE(created.IsOpen());

    CTestVideoType type(16, 21, -20);
    const DWORD frameBytes = 12 + 20 * 44;
    const std::wstring command = L"\"" + SiblingProgramPath(L"framehandoff_peer.exe") + L"\" " + Widen(base) +
                                 L" " + Widen(createdName) + L" " + std::to_wstring(frameBytes) + L" \"" +
                                 output + L"\"";
    CChildProcess peer;
    ASSERT_TRUE(peer.Start(command)) << GetLastError();

    const HANDLE waits[] = {created.Get(), peer.Handle()};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, kPeerTimeoutMs), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the peer ended before creating its events";

    const std::wstring channelName = Widen(base + ".tmp");
    CChannelEvents events;
    events.OpenEvents(channelName.c_str());
    ASSERT_NE(events.StartEvent(), nullptr);
    ASSERT_NE(events.ReadyEvent(), nullptr);
    // As the sink lays frames: its writer, handed the channel's view.
    CFrameChannel channel;
    CFrameWriter writer;
    ASSERT_EQ(channel.SetChannelName(channelName.c_str()), S_OK);
    ASSERT_EQ(writer.SetFrameFormat(type.Type()), S_OK);
    ASSERT_EQ(channel.OpenChannel(writer.RegionSize()), S_OK);
    writer.AttachView(channel.View(), channel.ViewSize());

    CGuardedBuffer source(880);
    source.FillPattern(0x5A);
    ASSERT_TRUE(events.PollStart()) << "the peer asked for a frame";
    ASSERT_EQ(writer.WriteFrame(source.Data(), 880), S_OK);
    events.SignalReady();

    DWORD exitCode = 1;
    const bool ended = peer.Wait(kPeerTimeoutMs, &exitCode);
    ASSERT_TRUE(ended);
    ASSERT_EQ(exitCode, 0u);

    std::vector<BYTE> expected(frameBytes);
    const FrameHeader header = {880, 21, 20};
    std::memcpy(expected.data(), &header, sizeof header);
    std::memcpy(expected.data() + 12, source.Data(), 880);
    std::vector<BYTE> seen;
    ASSERT_TRUE(ReadWholeFile(output, &seen));
    EXPECT_EQ(seen, expected);

    writer.DetachView();
    EXPECT_EQ(channel.CloseChannel(), S_OK);
    EXPECT_EQ(channel.DeleteBackingFile(), S_OK);
}

}  // namespace
