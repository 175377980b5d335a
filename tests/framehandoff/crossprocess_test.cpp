#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "channelevents.h"
#include "framechannel.h"
#include "testsupport.h"

namespace {

// Long enough never to fire in a healthy run; it only keeps a broken run from hanging.
constexpr DWORD kPeerTimeoutMs = 60000;

// The consumer runs in a second process, creates the events, asks for a frame
// and reads the region through its own mapping of the channel's name.
TEST(CrossProcess, ConsumerInAnotherProcessReadsTheFrameAsLaid) {
    CScratchFolder folder;
    const std::string base = UniqueName("xp");
    const std::string createdName = UniqueName("created");
    const std::string output = folder.Path() + "\\" + base + ".out";
    const HANDLE created = CreateEventA(nullptr, TRUE, FALSE, createdName.c_str());
    ASSERT_NE(created, nullptr);

    CTestVideoType type(16, 21, -20);
    const DWORD frameBytes = 12 + 20 * 44;
    std::wstring command = L"\"" + SiblingProgramPath(L"framehandoff_peer.exe") + L"\" " + Widen(base) + L" " +
                           Widen(createdName) + L" " + std::to_wstring(frameBytes) + L" \"" + Widen(output) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION peer = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &peer))
        << GetLastError();
    CloseHandle(peer.hThread);

    const HANDLE waits[] = {created, peer.hProcess};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, kPeerTimeoutMs), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the peer ended before creating its events";

    const std::wstring channelName = Widen(base + ".tmp");
    CChannelEvents events;
    events.OpenEvents(channelName.c_str());
    ASSERT_NE(events.StartEvent(), nullptr);
    ASSERT_NE(events.ReadyEvent(), nullptr);
    CFrameChannel channel;
    ASSERT_EQ(channel.SetChannelName(channelName.c_str()), S_OK);
    ASSERT_EQ(channel.SetFrameFormat(type.Type()), S_OK);
    ASSERT_EQ(channel.OpenChannel(), S_OK);

    CGuardedBuffer source(880);
    source.FillPattern(0x5A);
    ASSERT_TRUE(events.PollStart()) << "the peer asked for a frame";
    ASSERT_EQ(channel.WriteFrame(source.Data(), 876, 880), S_OK);
    events.SignalReady();

    ASSERT_EQ(WaitForSingleObject(peer.hProcess, kPeerTimeoutMs), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD exitCode = 1;
    GetExitCodeProcess(peer.hProcess, &exitCode);
    CloseHandle(peer.hProcess);
    CloseHandle(created);
    ASSERT_EQ(exitCode, 0u);

    std::vector<BYTE> expected(frameBytes);
    const FrameHeader header = {876, 21, 20};
    std::memcpy(expected.data(), &header, sizeof header);
    std::memcpy(expected.data() + 12, source.Data(), 880);
    std::vector<BYTE> seen;
    ASSERT_TRUE(ReadWholeFile(output.c_str(), &seen));
    EXPECT_EQ(seen, expected);

    EXPECT_EQ(channel.CloseChannel(), S_OK);
    EXPECT_EQ(channel.DeleteBackingFile(), S_OK);
}

}  // namespace
