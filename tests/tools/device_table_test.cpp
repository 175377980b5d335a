// tavrin-grab --device against stand-in capture devices registered in the
// prefix: which format it takes of what a device offers, --size and --fps
// among the device's capabilities, --list-formats, and the line for a device
// that offers nothing it takes. tavrin-grab's --timeout is each run's
// watchdog: a device that delivers nothing ends the run with a time-out line.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <string>
#include <vector>

#include "grabruns.h"
#include "standinregistration.h"

namespace {

class DeviceTableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

size_t CountLines(const std::string& text) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// Every YUY2 frame of a raw stream is the stand-in's picture of some frame:
// the luma pattern from the first pixel's value, the chroma the same
// everywhere.
void ExpectStandInFrames(const std::vector<BYTE>& raw, LONG width, LONG height, size_t frames) {
    const size_t frameBytes = static_cast<size_t>(width) * height * 2;
    ASSERT_EQ(raw.size(), frameBytes * frames);
    for (size_t f = 0; f < frames; ++f) {
        const BYTE* frame = raw.data() + f * frameBytes;
        const BYTE first = frame[0];
        size_t wrong = 0;
        for (LONG y = 0; y < height; ++y) {
            for (LONG x = 0; x < width; ++x) {
                const BYTE* pixel = frame + (static_cast<size_t>(y) * width + x) * 2;
                const BYTE luma = static_cast<BYTE>(first + x + 3 * y);
                const BYTE chroma = (x % 2 == 0) ? kStandInU : kStandInV;
                wrong += pixel[0] != luma || pixel[1] != chroma;
            }
        }
        EXPECT_EQ(wrong, 0u) << "frame " << f;
    }
}

TEST_F(DeviceTableTest, GrabsTheFormatItPrefersAmongTheDevicesCapabilities) {
    const struct {
        CStandInOffer offer;
        std::vector<std::wstring> args;
        const char* chosen;  // in the summary; the error's text when the run fails
        LONG width;          // 0: the run fails with that one line
        LONG height;
    } cases[] = {
        {CStandInOffer::Nv12, {}, "NV12 320x240 at 30 fps", 320, 240},
        // Wine 8's runtime has no DirectShow MJPEG decoder to put between.
        {CStandInOffer::Mjpeg, {}, "MJPG 320x240 (24 bits), variable-size samples finds no MJPEG decoder", 0, 0},
        {CStandInOffer::Sizes, {}, "YUY2 320x240 at 15 fps", 320, 240},
        {CStandInOffer::Sizes, {L"--size", L"640x480"}, "YUY2 640x480 at 30 fps", 640, 480},
        {CStandInOffer::Sizes, {L"--fps", L"10"}, "YUY2 640x480 at 10 fps", 640, 480},
        {CStandInOffer::Sizes, {L"--size", L"1280x720"}, "NV12 1280x720 at 30 fps", 1280, 720},
        // Inside the range of NV12 sizes, on its granularity of 16x8, and set so.
        {CStandInOffer::Sizes, {L"--size", L"480x360"}, "NV12 480x360 at 30 fps", 480, 360},
        {CStandInOffer::Sizes, {L"--size", L"480x360", L"--fps", L"10"}, "NV12 480x360 at 10 fps", 480, 360},
        {CStandInOffer::Sizes, {L"--size", L"482x360"}, "offers no format of 482x360", 0, 0},
        {CStandInOffer::Sizes, {L"--size", L"1296x720"}, "offers no format of 1296x720", 0, 0},
        {CStandInOffer::Sizes, {L"--size", L"640x480", L"--fps", L"60"}, "offers no format of 640x480 at 60 fps", 0, 0},
        // Without IAMStreamConfig the pin is connected with the preferred of its types.
        {CStandInOffer::Unconfigurable, {}, "YUY2 320x240 at 30 fps", 320, 240},
        {CStandInOffer::Unusable, {}, "it offers RGB8 320x240 30 fps; H264 640x480 30 fps", 0, 0},
    };
    constexpr size_t kFrames = 3;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.chosen);
        CStandInRegistration device(c.offer, L"Tavrin stand-in camera");
        ASSERT_EQ(device.Result(), S_OK);
        CTestFolder folder(kToolsTestFolder);
        ASSERT_TRUE(folder.Valid());
        const std::wstring raw = folder.Child(L"frames.yuy2");
        std::vector<std::wstring> args = {L"--device", device.Name(), L"--raw", raw, L"--frames", L"3",
                                          L"--timeout", L"10000"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CRunResult run = RunGrab(args);
        EXPECT_NE(run.output.find(c.chosen), std::string::npos) << run.output;
        if (c.width == 0) {
            EXPECT_EQ(run.exitCode, 1u) << run.output;
            EXPECT_EQ(CountLines(run.output), 1u) << run.output;
            continue;
        }
        ASSERT_EQ(run.exitCode, 0u) << run.output;
        std::vector<BYTE> frames;
        ASSERT_TRUE(ReadWholeFile(raw, &frames));
        ExpectStandInFrames(frames, c.width, c.height, kFrames);
    }
}

TEST_F(DeviceTableTest, ListsTheDevicesCapabilities) {
    CStandInRegistration device(CStandInOffer::Sizes, L"Tavrin stand-in camera");
    ASSERT_EQ(device.Result(), S_OK);
    const CRunResult run = RunGrab({L"--device", device.Name(), L"--list-formats"});
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    std::string lines = run.output;
    lines.erase(std::remove(lines.begin(), lines.end(), '\r'), lines.end());
    EXPECT_EQ(lines,
              "MJPG 640x480 30 fps\n"
              "NV12 640x480 10-30 fps\n"
              "YUY2 320x240 15 fps\n"
              "YUY2 640x480 5-30 fps\n"
              "NV12 1280x720 30 fps\n"
              "NV12 320x240-1280x720 10-30 fps\n");
}

}  // namespace
