// tavrin-grab's command line: what it takes, what it refuses and how, and
// the quoting of the reader process's command line.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "grabopts.h"
#include "readerprocess.h"

namespace {

// An empty argument list has to parse, so each value checked here is one the parser or the struct
// supplied by itself.
TEST(GrabOptions, DefaultsGrabTenFramesOfTheBuiltInPattern) {
    CGrabOptions options;
    std::string error;
    ASSERT_TRUE(ParseGrabOptions({}, options, error)) << error;
    EXPECT_EQ(options.source, CSourceKind::Pattern);
    EXPECT_EQ(options.frames, 10u);
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 480);
    // 30.0, like the 0.5 and 15.0 in the next test, has an exact binary form, so plain equality
    // holds without a tolerance.
    EXPECT_EQ(options.fps, 30.0);
    EXPECT_EQ(options.timeoutMs, 5000u);
    EXPECT_EQ(options.outDir, L"tavrin-frames");
    EXPECT_TRUE(options.module.empty());
    EXPECT_FALSE(options.readerProcess);
}

// The values differ from the defaults checked above, such as 7 frames against 10 and 900 ms
// against 5000, so an option that is accepted but not stored fails here.
TEST(GrabOptions, EveryOptionReachesItsField) {
    CGrabOptions options;
    std::string error;
    ASSERT_TRUE(ParseGrabOptions({L"--size", L"320x240", L"--fps", L"0.5", L"--frames", L"7",
                                  L"--every", L"250", L"--timeout", L"900", L"--out", L"C:\\o",
                                  L"--module", L"C:\\m\\Tavrin.ax", L"--reader-process"},
                                 options, error))
        << error;
    EXPECT_EQ(options.width, 320);
    EXPECT_EQ(options.height, 240);
    EXPECT_EQ(options.fps, 0.5);
    EXPECT_EQ(options.frames, 7u);
    EXPECT_EQ(options.everyMs, 250u);
    EXPECT_EQ(options.timeoutMs, 900u);
    EXPECT_EQ(options.outDir, L"C:\\o");
    EXPECT_EQ(options.module, L"C:\\m\\Tavrin.ax");
    EXPECT_TRUE(options.readerProcess);

    // Sources get an options object each: --file and --device exclude one another, and a fresh
    // object shows nothing left over from an earlier parse.
    CGrabOptions file;
    ASSERT_TRUE(ParseGrabOptions({L"--file", L"a.avi"}, file, error)) << error;
    EXPECT_EQ(file.source, CSourceKind::File);
    EXPECT_EQ(file.file, L"a.avi");
    CGrabOptions device;
    ASSERT_TRUE(ParseGrabOptions({L"--device", L"Cam One"}, device, error)) << error;
    EXPECT_EQ(device.source, CSourceKind::Device);
    EXPECT_EQ(device.device, L"Cam One");
    // Without --size the width is 640 by default, so the number alone cannot tell a default from a
    // request; the given flags can. One flag set by mistake is enough to fail the joined check.
    EXPECT_FALSE(device.sizeGiven || device.fpsGiven || device.listFormats);
    CGrabOptions chosen;
    ASSERT_TRUE(ParseGrabOptions({L"--device", L"Cam One", L"--size", L"1280x720", L"--fps", L"15",
                                  L"--list-formats"},
                                 chosen, error))
        << error;
    EXPECT_TRUE(chosen.sizeGiven && chosen.fpsGiven && chosen.listFormats);
    EXPECT_EQ(chosen.width, 1280);
    EXPECT_EQ(chosen.height, 720);
    EXPECT_EQ(chosen.fps, 15.0);
}

// A frame count of 0 stands for "until closed". It cannot clash with a user's count, because
// --frames 0 is refused. The rows put --frames both before and after --view: with "--frames 7
// --view" the open-ended default must not overwrite the 7 already read.
TEST(GrabOptions, ViewRunsUntilClosedUnlessCounted) {
    const struct {
        std::vector<std::wstring> args;
        unsigned long frames;
    } cases[] = {
        {{L"--view"}, 0},
        {{L"--frames", L"7", L"--view"}, 7},
        {{L"--view", L"--file", L"a.avi", L"--timeout", L"900"}, 0},
        {{L"--view", L"--every", L"100", L"--frames", L"3"}, 3},
    };
    for (const auto& c : cases) {
        CGrabOptions options;
        std::string error;
        ASSERT_TRUE(ParseGrabOptions(c.args, options, error)) << error;
        EXPECT_TRUE(options.view);
        EXPECT_EQ(options.frames, c.frames);
    }
}

// A stream output changes two defaults: the count goes from 10 to 0, which is open-ended, and
// pictures are off. Adding --out turns only the pictures back on, so "--y4m - --out o" still
// expects 0 frames, while an explicit --frames 4 stands.
TEST(GrabOptions, StreamsRunOpenEndedAndWritePicturesOnlyWithOut) {
    const struct {
        std::vector<std::wstring> args;
        unsigned long frames;
        bool pictures;
    } cases[] = {
        {{}, 10, true},
        {{L"--out", L"o"}, 10, true},
        {{L"--y4m", L"-"}, 0, false},
        {{L"--raw", L"f.yuv", L"--frames", L"4"}, 4, false},
        {{L"--y4m", L"-", L"--out", L"o"}, 0, true},
        {{L"--y4m", L"s.y4m", L"--raw", L"-", L"--file", L"a.avi"}, 0, false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        // The rows carry no label, so a failure is traced by index from zero; "case 2" is the
        // first row with --y4m.
        SCOPED_TRACE("case " + std::to_string(i));
        CGrabOptions options;
        std::string error;
        ASSERT_TRUE(ParseGrabOptions(cases[i].args, options, error)) << error;
        EXPECT_EQ(options.frames, cases[i].frames);
        EXPECT_EQ(options.writePictures, cases[i].pictures);
    }
    // One stream may take standard output while the other goes to a file; "-" stays in the path
    // field as given. Both as "-" is a refused case further down.
    CGrabOptions both;
    std::string error;
    ASSERT_TRUE(ParseGrabOptions({L"--y4m", L"-", L"--raw", L"C:\\r.yuv"}, both, error)) << error;
    EXPECT_EQ(both.y4mPath, L"-");
    EXPECT_EQ(both.rawPath, L"C:\\r.yuv");
}

// The comma lists are split by position: "96,64,192" gives width, height and bytes per row, here
// 96 pixels of two bytes, and "100,204" gives shareCount, then shareStop.
TEST(GrabOptions, TheReaderProcessArgumentsComeBack) {
    CGrabOptions options;
    std::string error;
    ASSERT_TRUE(ParseGrabOptions({L"--reader-child", L"C:/t/frame", L"--layout", L"96,64,192",
                                  L"--parent", L"1234", L"--advance", L"TavrinGrab-Advance-1", L"--share",
                                  L"100,204"},
                                 options, error))
        << error;
    EXPECT_TRUE(options.readerChild);
    // The base name and the event name are compared as narrow text although the arguments arrive
    // wide, unlike outDir and file, which stay wide.
    EXPECT_EQ(options.childBaseName, "C:/t/frame");
    EXPECT_EQ(options.childLayout.width, 96);
    EXPECT_EQ(options.childLayout.height, 64);
    EXPECT_EQ(options.childLayout.rowBytes, 192);
    EXPECT_EQ(options.parentProcessId, 1234u);
    EXPECT_EQ(options.advanceEventName, "TavrinGrab-Advance-1");
    EXPECT_EQ(options.shareCount, 100u);
    EXPECT_EQ(options.shareStop, 204u);
}

// Each row expects the fragment that gives its own reason, so a refusal on other grounds does not
// pass. 65x48 must mention the even width, whereas 62x48 and 4098x480 have even widths and fail on
// size. An option with no value, an empty value and a malformed value are separate cases.
TEST(GrabOptions, BadArgumentsAreRefusedWithAReason) {
    const struct {
        std::vector<std::wstring> args;
        const char* message;
    } cases[] = {
        {{L"--frames", L"0"}, "bad --frames 0"},
        {{L"--share", L"100"}, "bad --share 100"},
        {{L"--share", L"100,x"}, "bad --share"},
        {{L"--frames", L"1000001"}, "bad --frames"},
        {{L"--frames", L"-3"}, "bad --frames"},
        {{L"--frames", L"5x"}, "bad --frames"},
        {{L"--every", L"soon"}, "bad --every"},
        {{L"--timeout", L"0"}, "bad --timeout"},
        {{L"--size", L"65x48"}, "even width"},
        {{L"--size", L"62x48"}, "bad --size"},
        {{L"--size", L"640x47"}, "bad --size"},
        {{L"--size", L"4098x480"}, "bad --size"},
        {{L"--size", L"640"}, "bad --size"},
        {{L"--fps", L"-1"}, "bad --fps"},
        {{L"--fps", L"0.001"}, "bad --fps"},
        {{L"--fps", L"1001"}, "bad --fps"},
        {{L"--file", L"a.avi", L"--device", L"cam"}, "only one of --file and --device"},
        {{L"--file", L"a.avi", L"--size", L"320x240"}, "--size applies to the built-in source and --device only"},
        {{L"--file", L"a.avi", L"--fps", L"10"}, "--fps applies to the built-in source and --device only"},
        {{L"--device", L"cam", L"--fps", L"0"}, "--fps 0 applies to the built-in source only"},
        {{L"--list-formats"}, "--list-formats needs --device NAME"},
        {{L"--file", L""}, "--file needs a non-empty value"},
        {{L"--out"}, "--out needs a value"},
        {{L"--verbose"}, "unknown option --verbose"},
        {{L"frames.avi"}, "unexpected argument frames.avi"},
        {{L"--view", L"--out", L"o"}, "--out does not go with --view"},
        {{L"--reader-process", L"--view"}, "--reader-process does not go with --view"},
        {{L"--view", L"--y4m", L"-"}, "--y4m does not go with --view"},
        {{L"--raw", L"r.yuv", L"--view"}, "--raw does not go with --view"},
        {{L"--y4m", L"-", L"--reader-process"}, "--reader-process does not go with --y4m or --raw"},
        {{L"--y4m", L"-", L"--raw", L"-"}, "cannot both go to standard output"},
        {{L"--y4m", L"s", L"--raw", L"s"}, "different files"},
        {{L"--y4m", L""}, "--y4m needs a file, or - for standard output"},
        {{L"--raw"}, "--raw needs a value"},
    };
    for (const auto& c : cases) {
        CGrabOptions options;
        std::string error;
        EXPECT_FALSE(ParseGrabOptions(c.args, options, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The message has to stay on one line, since the tool's failures are expected as a single
        // "error:" line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(GrabOptions, HelpNamesEveryOption) {
    CGrabOptions options;
    std::string error;
    // Asking for help counts as a successful parse that sets a flag; the text itself comes from
    // GrabUsage.
    ASSERT_TRUE(ParseGrabOptions({L"--help"}, options, error));
    EXPECT_TRUE(options.help);
    const std::string usage = GrabUsage();
    for (const char* option : {"--file", "--device", "--size", "--fps", "--module", "--frames",
                               "--every", "--timeout", "--out", "--y4m", "--raw", "--reader-process", "--view",
                               "--help", "Exit status"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

// The round trip uses Windows' own splitter as the judge. A backslash before a quote escapes it,
// so the folder's trailing backslash must be doubled, or the closing quote would turn literal and
// swallow the next argument. Two backslashes and a quote need five backslashes before the quote.
// The empty string needs a bare pair of quotes, or it would vanish and the count would be 7
// instead of 8.
TEST(ReaderCommandLine, QuotedArgumentsSplitBackUnchanged) {
    const std::vector<std::wstring> args = {L"plain",
                                            L"with space",
                                            L"",
                                            L"C:\\folder with space\\",
                                            L"quote\"inside",
                                            L"back\\\\\"slashes",
                                            L"C:/users/x/Temp/tavrin-channel-1-1/frame"};
    // The splitter reads the program name by different rules, without backslash escapes, so the
    // arguments under test start at index 1.
    std::wstring line = L"tavrin-grab.exe";
    for (const std::wstring& arg : args) line += L" " + QuoteArgument(arg);
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(split, nullptr);
    // The count is settled first, which keeps split[i + 1] within the array in the loop.
    ASSERT_EQ(count, static_cast<int>(args.size()) + 1);
    for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(split[i + 1], args[i]) << i;
    // The pointers and their strings share one block, so a single LocalFree releases them.
    LocalFree(split);
}

}  // namespace
