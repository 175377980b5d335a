// tavrin-grab from end to end: a separate process that loads the built module,
// runs a real filter graph, reads the frames through the channel and writes
// PNG files, which are decoded here and compared with the source's frames.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "errortext.h"
#include "grabbedframes.h"
#include "grabruns.h"
#include "patternavi.h"
#include "scopedhandle.h"

namespace {

// Every frame decodes at the asked size and is, byte for byte, the pattern
// frame its counter names; the numbers come out as given.
void ExpectPatternFrames(const std::vector<CDecodedFrame>& frames, LONG width, LONG height,
                         const std::vector<unsigned long>& numbers) {
    // ASSERT leaves only this helper, so the caller carries on after a failure here. The check has
    // to come first, because the loop indexes numbers by the position in frames.
    ASSERT_EQ(frames.size(), numbers.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        ASSERT_EQ(frames[i].width, width);
        ASSERT_EQ(frames[i].height, height);
        // The number is read out of the picture itself, and the expected picture is built from
        // that number rather than from numbers[i]. A frame that is intact but out of sequence
        // therefore fails only the counter check, while a damaged one with a readable counter
        // fails the pixel check.
        const unsigned long number = ReadFrameCounter(frames[i]);
        EXPECT_EQ(number, numbers[i]);
        EXPECT_TRUE(frames[i].rgb == ExpectedPatternRgb(number, width, height));
    }
}

// Frame numbers from zero up: Counting(6) gives 0, 1, 2, 3, 4, 5, and Counting(0) gives an empty
// list.
std::vector<unsigned long> Counting(unsigned long count) {
    std::vector<unsigned long> numbers;
    for (unsigned long i = 0; i < count; ++i) numbers.push_back(i);
    return numbers;
}

class GrabTest : public ::testing::Test {
protected:
    // Paired with the CoUninitialize in TearDown on the same thread. A derived fixture that
    // overrides SetUp has to call this one, or that pairing is lost.
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void TearDown() override { CoUninitialize(); }

    // After any run: no channel folder of the run in the temp folder, no
    // reader process of it still running.
    void ExpectNoLeftovers(const CRunResult& run) {
        // Works from the finished run's own record, so it can be called once for each run when a
        // test starts several.
        EXPECT_TRUE(ChannelFoldersOf(run).empty()) << run.output;
        EXPECT_TRUE(GrabProcessesStartedBy(run.processId).empty()) << run.output;
    }

    // GoogleTest builds a new fixture object for each test, so this member is constructed afresh
    // each time and a path such as "frames" can be reused by name.
    CTestFolder m_folder{kToolsTestFolder};
};

TEST_F(GrabTest, OnDemandPatternGivesFramesZeroOnward) {
    const std::wstring out = m_folder.Child(L"frames");
    // With a rate of 0 the test demands the exact numbers 0 to 5, which the live test below cannot
    // do.
    const CRunResult run =
        RunGrab({L"--fps", L"0", L"--size", L"160x120", L"--frames", L"6", L"--out", out});
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("grabbed 6 frames"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("latency: mean"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("frames/s"), std::string::npos) << run.output;
    ExpectPatternFrames(LoadGrabbedFrames(out), 160, 120, Counting(6));
    // Counts everything in the folder, so a file left beside the six pictures fails the test even
    // if all six decode correctly.
    EXPECT_EQ(FolderEntries(out).size(), 6u);
    ExpectNoLeftovers(run);
}

TEST_F(GrabTest, LivePatternGivesIntactFramesInOrder) {
    const std::wstring out = m_folder.Child(L"frames");
    const CRunResult run = RunGrab({L"--size", L"640x480", L"--frames", L"4", L"--every", L"40",
                                    L"--out", out});
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    const std::vector<CDecodedFrame> frames = LoadGrabbedFrames(out);
    ASSERT_EQ(frames.size(), 4u);
    // Which frames a live source hands over depends on timing; each one is
    // whole, and later requests get later frames.
    std::vector<unsigned long> numbers;
    // These numbers come from the frames being tested, so passing them to ExpectPatternFrames
    // makes its counter comparison hold by itself. What that call adds here is the check of size
    // and pixels; the order is checked separately by the loop below.
    for (const CDecodedFrame& frame : frames) numbers.push_back(ReadFrameCounter(frame));
    // Strictly greater, so the same frame handed over twice fails as well as one out of order.
    // Gaps are allowed: 3, 7, 8, 20 would pass.
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_GT(numbers[i], numbers[i - 1]);
    ExpectPatternFrames(frames, 640, 480, numbers);
    ExpectNoLeftovers(run);
}

TEST_F(GrabTest, ReaderProcessGivesTheSameFramesAsOneProcess) {
    const std::wstring here = m_folder.Child(L"here");
    const std::wstring there = m_folder.Child(L"there");
    const std::vector<std::wstring> common = {L"--fps", L"0", L"--size", L"96x64", L"--frames", L"5"};
    // Both runs start from the same arguments and differ only in the output folder and
    // --reader-process, so a difference in the pictures can be put down to the extra process.
    std::vector<std::wstring> single = common, split = common;
    single.insert(single.end(), {L"--out", here});
    split.insert(split.end(), {L"--out", there, L"--reader-process"});
    const CRunResult first = RunGrab(single);
    const CRunResult second = RunGrab(split);
    ASSERT_EQ(first.exitCode, 0u) << first.output;
    ASSERT_EQ(second.exitCode, 0u) << second.output;
    // Without this the test could pass even if the option were ignored and both runs took the
    // one-process path.
    EXPECT_NE(second.output.find("reader process"), std::string::npos) << second.output;

    const std::vector<CDecodedFrame> a = LoadGrabbedFrames(here);
    const std::vector<CDecodedFrame> b = LoadGrabbedFrames(there);
    ExpectPatternFrames(a, 96, 64, Counting(5));
    // Guards b[i] in the loop below. The first set has just been compared with the pattern, so
    // equality with it vouches for the second set too.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].rgb == b[i].rgb) << "frame " << i + 1;
    ExpectNoLeftovers(first);
    ExpectNoLeftovers(second);
}

// An output folder past MAX_PATH, where the system allows such paths (here
// always): more than 1040 characters, written by the reader process.
TEST_F(GrabTest, AnOutputFolderLongerThanMaxPathTakesTheFrames) {
    std::wstring out = m_folder.Path();
    while (out.size() < 1100) out += L"\\" + std::wstring(100, L'o');
    const CRunResult run = RunGrab({L"--fps", L"0", L"--size", L"96x64", L"--frames", L"3", L"--reader-process",
                                    L"--out", out});
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    ExpectPatternFrames(LoadGrabbedFrames(out), 96, 64, Counting(3));
    ExpectNoLeftovers(run);
}

// Adds a freshly recorded pattern AVI to each test, so the expected pictures can still be computed
// from frame numbers when the source is a file.
class GrabFileTest : public GrabTest {
protected:
    void SetUp() override {
        GrabTest::SetUp();
        m_avi = m_folder.Child(L"pattern.avi");
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its recording.
        ASSERT_EQ(RecordPatternAvi(m_avi, kWidth, kHeight, kFrames, error), S_OK) << error;
    }

    static constexpr LONG kWidth = 96;
    static constexpr LONG kHeight = 64;
    // More than the 8 and 6 frames that two tests ask for, and fewer than the 50 of the third. The
    // text "holds only 12 frames" in that third test repeats this value and has to change with it.
    static constexpr unsigned long kFrames = 12;
    std::wstring m_avi;
};

TEST_F(GrabFileTest, FileFramesEqualTheSourceFrames) {
    const std::wstring out = m_folder.Child(L"frames");
    const CRunResult run = RunGrab({L"--file", m_avi, L"--frames", L"8", L"--out", out});
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    ExpectPatternFrames(LoadGrabbedFrames(out), kWidth, kHeight, Counting(8));
    ExpectNoLeftovers(run);
}

TEST_F(GrabFileTest, AskingForMoreThanTheFileHoldsGrabsAllOfIt) {
    const std::wstring out = m_folder.Child(L"frames");
    // 50 frames are asked of a file of 12: the run must still exit with 0, mention the shortfall
    // and deliver frames 0 to 11.
    const CRunResult run = RunGrab({L"--file", m_avi, L"--frames", L"50", L"--out", out});
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("holds only 12 frames"), std::string::npos) << run.output;
    ExpectPatternFrames(LoadGrabbedFrames(out), kWidth, kHeight, Counting(kFrames));
}

TEST_F(GrabFileTest, ReaderProcessReadsTheFileFramesToo) {
    const std::wstring out = m_folder.Child(L"frames");
    const CRunResult run =
        RunGrab({L"--file", m_avi, L"--frames", L"6", L"--reader-process", L"--out", out});
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    ExpectPatternFrames(LoadGrabbedFrames(out), kWidth, kHeight, Counting(6));
    ExpectNoLeftovers(run);
}

}  // namespace

namespace {

// A copy of the pattern AVI that declares a codec nobody knows instead of
// YUY2 in its headers.
bool WriteUnknownCodecCopy(const std::wstring& from, const std::wstring& to) {
    CFileHandle in;
    in.Reset(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!in.IsOpen()) return false;
    std::vector<char> data(static_cast<size_t>(GetFileSize(in.Get(), nullptr)));
    DWORD done = 0;
    if (!ReadFile(in.Get(), data.data(), static_cast<DWORD>(data.size()), &done, nullptr) || done != data.size()) {
        return false;
    }
    // The stream header and the format lie before the first frame.
    const size_t headers = std::min<size_t>(data.size(), 4096);
    for (size_t i = 0; i + 4 <= headers; ++i) {
        if (memcmp(&data[i], "YUY2", 4) == 0) memcpy(&data[i], "QQQQ", 4);
    }
    CFileHandle out;
    out.Reset(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!out.IsOpen()) return false;
    return WriteFile(out.Get(), data.data(), static_cast<DWORD>(data.size()), &done, nullptr) && done == data.size();
}

// Counts occurrences rather than lines: a line that holds part twice counts as two. A result of 1
// therefore means one mention in the whole text. The search resumes one character after each
// match, so "aa" is found twice in "aaa".
int CountLinesWith(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The frames that the last line of a failed run says the files hold: "...;
// the run stopped after N frames, kept in ...", none without it.
unsigned long FramesKept(const std::string& output) {
    const size_t at = output.rfind("; the run stopped after ");
    return at == std::string::npos ? 0 : std::stoul(output.substr(at + 24));
}

// A file of frames frames of bytes each, behind a header line when header.
void ExpectStreamOfFrames(const std::wstring& path, bool header, size_t frameBytes, unsigned long frames) {
    std::vector<BYTE> bytes;
    ASSERT_TRUE(ReadWholeFile(path, &bytes));
    size_t headerBytes = 0;
    if (header) {
        headerBytes = size_t(std::find(bytes.begin(), bytes.end(), BYTE('\n')) - bytes.begin()) + 1;
    }
    EXPECT_EQ(bytes.size(), headerBytes + frames * frameBytes);
}

}  // namespace

// Each failure: one line "tavrin-grab: error: ..." that says what went
// wrong, the exit status for its kind, and nothing left behind: no channel
// folder, no process, and no output folder unless the run failed part-way,
// when every output holds the whole frames the line says.
TEST_F(GrabFileTest, EachFailureReportsItselfAndLeavesNothing) {
    const std::wstring unknown = m_folder.Child(L"unknown.avi");
    ASSERT_TRUE(WriteUnknownCodecCopy(m_avi, unknown));
    const std::wstring text = m_folder.Child(L"notes.avi");
    {
        CFileHandle file;
        file.Reset(CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        WriteFile(file.Get(), "not a movie\n", 12, &written, nullptr);
    }
    // A stream's file inside the pictures' folder goes with it.
    const std::wstring out = m_folder.Child(L"out");
    const std::wstring stream = out + L"\\frames.y4m";
    const std::wstring raw = out + L"\\frames.yuv";
    const struct {
        const char* what;
        std::vector<std::wstring> args;
        DWORD exitCode;
        const char* message;
        // Frame 0 of the source may come before the time-out.
        bool partWay = false;
    } cases[] = {
        {"no frames", {L"--frames", L"0"}, 2, "bad --frames 0"},
        {"unknown option", {L"--colour"}, 2, "unknown option --colour"},
        {"odd width", {L"--size", L"65x48"}, 2, "bad --size 65x48"},
        {"missing value", {L"--timeout"}, 2, "--timeout needs a value"},
        {"two sources", {L"--file", m_avi, L"--device", L"cam"}, 2, "only one of --file and --device"},
        {"missing file", {L"--file", m_folder.Child(L"none.avi")}, 1, "file not found"},
        {"a folder as the file", {L"--file", m_folder.Path()}, 1, "is a folder: --file takes a media file"},
        // The user's own arguments are checked before the machine's state.
        {"missing file and module", {L"--file", m_folder.Child(L"none.avi"), L"--module",
          m_folder.Child(L"none.ax")}, 1, "file not found"},
        {"no media file", {L"--file", text}, 1, "is no media file the runtime can read"},
        {"no decoder", {L"--file", unknown}, 1, "has no video stream that the runtime can decode"},
        {"missing module", {L"--module", m_folder.Child(L"none.ax")}, 1, "module not found"},
#ifdef TAVRIN_PEER_MODULE_FILE
        {"module of the other bitness", {L"--module", PeerModulePath()}, 1,
         sizeof(void*) == 8 ? "this is a 32-bit module; use the x86 tavrin-grab"
                            : "this is a 64-bit module; use the x64 tavrin-grab"},
#endif
        {"no device", {L"--device", L"Tavrin Test Camera"}, 1, "video capture device"},
        // Frame 1 of a source at 0.01 fps is 100 s away.
        {"time-out", {L"--fps", L"0.01", L"--frames", L"2", L"--timeout", L"300"}, 1,
         "time-out: no frame within 300 ms", true},
        {"time-out in the reader", {L"--fps", L"0.01", L"--frames", L"2", L"--timeout", L"300",
          L"--reader-process"}, 1, "time-out: no frame within 300 ms", true},
        {"time-out with streams", {L"--fps", L"0.01", L"--frames", L"2", L"--timeout", L"300", L"--y4m",
          stream, L"--raw", raw}, 1, "time-out: no frame within 300 ms", true},
        {"a stream that cannot be made", {L"--raw", m_folder.Child(L"none\\frames.yuv")}, 1,
         "cannot create"},
    };
#ifdef TAVRIN_PEER_MODULE_FILE
    ASSERT_TRUE(PathExists(PeerModulePath())) << "the other bitness's Tavrin.ax is missing; build its tree first";
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> args = {L"--out", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CRunResult run = RunGrab(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_EQ(CountLinesWith(run.output, "error:"), 1) << run.output;
        const size_t line = run.output.find("tavrin-grab: error: ");
        ASSERT_NE(line, std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.message, line), std::string::npos) << run.output;
        ExpectNoLeftovers(run);
        const unsigned long kept = FramesKept(run.output);
        if (kept == 0) {
            EXPECT_FALSE(PathExists(out)) << run.output;
            continue;
        }
        EXPECT_TRUE(c.partWay) << run.output;
        // The built-in pattern's frames: 640x480.
        const bool streams = std::find(c.args.begin(), c.args.end(), L"--y4m") != c.args.end();
        EXPECT_EQ(FolderEntries(out).size(), kept + (streams ? 2 : 0)) << run.output;
        EXPECT_EQ(LoadGrabbedFrames(out).size(), kept) << run.output;
        if (streams) {
            ExpectStreamOfFrames(stream, true, 6 + 640 * 480 * 2, kept);
            ExpectStreamOfFrames(raw, false, 640 * 480 * 2, kept);
        }
        RemoveTree(out);
    }
}

namespace {

bool WriteNote(const std::wstring& path, const char* text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(file);
    return wrote && written == strlen(text);
}

std::string FileText(const std::wstring& path) {
    std::vector<BYTE> bytes;
    return ReadWholeFile(path, &bytes) ? std::string(bytes.begin(), bytes.end()) : std::string();
}

}  // namespace

// An output that holds an earlier run's frames or data is refused with its
// name and left as it was; with --overwrite (or -y) it holds only the new
// run, and a file of the user's beside the frames stays.
TEST_F(GrabTest, AnEarlierOutputIsRefusedOrWithOverwriteReplacedWhole) {
    const std::wstring out = m_folder.Child(L"frames");
    const std::wstring y4m = m_folder.Child(L"frames.y4m");
    const std::wstring raw = m_folder.Child(L"frames.yuv");
    const std::wstring earlierRun[] = {L"--fps", L"0", L"--size", L"160x120", L"--frames", L"5", L"--out", out,
                                       L"--y4m", y4m, L"--raw", raw};
    const struct {
        const char* what;
        std::vector<std::wstring> args;
        std::string named;
        const wchar_t* flag;
    } cases[] = {
        {"the PNG folder", {L"--out", out}, NarrowText(out.c_str()), L"--overwrite"},
        {"a Y4M file", {L"--y4m", y4m}, NarrowText(y4m.c_str()), L"-y"},
        {"a raw file", {L"--raw", raw}, NarrowText(raw.c_str()), L"--overwrite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(out);
        DeleteFileW(y4m.c_str());
        DeleteFileW(raw.c_str());
        const CRunResult earlier = RunGrab(std::vector<std::wstring>(std::begin(earlierRun), std::end(earlierRun)));
        ASSERT_EQ(earlier.exitCode, 0u) << earlier.output;
        const std::wstring notes = out + L"\\notes.txt";
        ASSERT_TRUE(WriteNote(notes, "the user's"));

        std::vector<std::wstring> args = {L"--fps", L"0", L"--size", L"96x64", L"--frames", L"3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CRunResult refused = RunGrab(args);
        EXPECT_EQ(refused.exitCode, 1u) << refused.output;
        EXPECT_EQ(CountLinesWith(refused.output, "tavrin-grab: error: "), 1) << refused.output;
        EXPECT_NE(refused.output.find(c.named), std::string::npos) << refused.output;
        EXPECT_NE(refused.output.find("--overwrite"), std::string::npos) << refused.output;
        ExpectNoLeftovers(refused);
        ExpectStreamOfFrames(y4m, true, 6 + 160 * 120 * 2, 5);
        ExpectStreamOfFrames(raw, false, 160 * 120 * 2, 5);
        EXPECT_EQ(LoadGrabbedFrames(out).size(), 5u);

        args.push_back(c.flag);
        const CRunResult replaced = RunGrab(args);
        ASSERT_EQ(replaced.exitCode, 0u) << replaced.output;
        ExpectNoLeftovers(replaced);
        EXPECT_EQ(FileText(notes), "the user's");
        const bool folder = c.args[0] == L"--out";
        const std::vector<CDecodedFrame> frames = LoadGrabbedFrames(out);
        EXPECT_EQ(FolderEntries(out).size(), (folder ? 3u : 5u) + 1) << replaced.output;
        ASSERT_EQ(frames.size(), folder ? 3u : 5u) << replaced.output;
        for (const CDecodedFrame& frame : frames) EXPECT_EQ(frame.width, folder ? 96 : 160);
        ExpectStreamOfFrames(y4m, true, 6 + (c.args[0] == L"--y4m" ? 96 * 64 : 160 * 120) * 2,
                             c.args[0] == L"--y4m" ? 3 : 5);
        ExpectStreamOfFrames(raw, false, (c.args[0] == L"--raw" ? 96 * 64 : 160 * 120) * 2,
                             c.args[0] == L"--raw" ? 3 : 5);
    }
}

// --overwrite removes only an output's own entry: a frame name or a stream
// file that is another name of a file elsewhere is refused, and that file
// stays whole, as does the earlier run.
TEST_F(GrabTest, OverwriteLeavesAFileWithOtherNamesAlone) {
    const std::wstring out = m_folder.Child(L"frames");
    const CRunResult earlier = RunGrab({L"--fps", L"0", L"--size", L"160x120", L"--frames", L"2", L"--out", out});
    ASSERT_EQ(earlier.exitCode, 0u) << earlier.output;
    const std::wstring victim = m_folder.Child(L"victim.txt");
    ASSERT_TRUE(WriteNote(victim, "not the tool's"));
    const std::wstring frameName = out + L"\\frame-0007.png";
    const std::wstring streamName = m_folder.Child(L"frames.yuv");
    ASSERT_TRUE(CreateHardLinkW(frameName.c_str(), victim.c_str(), nullptr));
    ASSERT_TRUE(CreateHardLinkW(streamName.c_str(), victim.c_str(), nullptr));
    const struct {
        const char* what;
        std::vector<std::wstring> args;
        std::wstring named;
    } cases[] = {
        {"a frame name", {L"--out", out}, frameName},
        {"a stream file", {L"--raw", streamName}, streamName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> args = {L"--fps", L"0", L"--size", L"96x64", L"--frames", L"1", L"-y"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CRunResult run = RunGrab(args);
        EXPECT_EQ(run.exitCode, 1u) << run.output;
        EXPECT_NE(run.output.find("cannot remove " + NarrowText(c.named.c_str()) + ": it is a link or a file with "
                                  "other names"),
                  std::string::npos)
            << run.output;
        ExpectNoLeftovers(run);
        EXPECT_EQ(FileText(victim), "not the tool's");
        EXPECT_EQ(FileText(c.named), "not the tool's");
        EXPECT_EQ(LoadGrabbedFrames(out).size(), 2u);
    }
}

namespace {

// A reader process that fails counts only the frames it wrote: with
// --overwrite those of an earlier run in the same folder are removed before
// it starts and never counted, and a file of the user's there stays.
TEST_F(GrabTest, ReaderProcessKeepsAndCountsOnlyItsOwnFrames) {
    const std::wstring out = m_folder.Child(L"frames");
    const CRunResult earlier =
        RunGrab({L"--fps", L"0", L"--size", L"160x120", L"--frames", L"4", L"--out", out});
    ASSERT_EQ(earlier.exitCode, 0u) << earlier.output;
    const std::wstring notes = out + L"\\notes.txt";
    {
        CFileHandle file;
        file.Reset(CreateFileW(notes.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file.IsOpen());
    }

    // Frame 1 of a source at 0.01 fps is 100 s away; frame 0 may come first.
    const CRunResult run = RunGrab({L"--fps", L"0.01", L"--size", L"96x64", L"--frames", L"2", L"--timeout",
                                    L"300", L"--reader-process", L"--out", out, L"--overwrite"});
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_NE(run.output.find("time-out: no frame within 300 ms"), std::string::npos) << run.output;
    const std::vector<CDecodedFrame> frames = LoadGrabbedFrames(out);
    ASSERT_LE(frames.size(), 1u) << run.output;
    const unsigned long written = static_cast<unsigned long>(frames.size());
    if (written == 1) {
        EXPECT_EQ(frames[0].width, 96);
        EXPECT_NE(run.output.find("; the run stopped after 1 frame, kept in"), std::string::npos) << run.output;
    } else {
        EXPECT_EQ(run.output.find("the run stopped after"), std::string::npos) << run.output;
    }
    EXPECT_EQ(FolderEntries(out).size(), written + 1) << run.output;
    EXPECT_TRUE(PathExists(notes));
    ExpectNoLeftovers(run);
}

}  // namespace
