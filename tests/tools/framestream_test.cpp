// The streams for a program downstream: the frame rate their header states,
// and the bytes of every frame, a frame whose rows carry alignment bytes and
// one that the sink cut short among them, read back from a file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "framerate.h"
#include "framestream.h"
#include "grabruns.h"

namespace {

TEST(FrameRate, TheSourcesFrameTimeGivesTheRateItRoundsFrom) {
    const struct {
        LONGLONG frameTime;
        uint64_t numerator, denominator;
    } cases[] = {
        // Whole rates, from frame times rounded either way.
        {333333, 30, 1}, {333334, 30, 1}, {333332, 30, 1}, {400000, 25, 1}, {166667, 60, 1}, {416667, 24, 1},
        {1000000, 10, 1},
        // The rates over 1001.
        {333667, 30000, 1001}, {417083, 24000, 1001}, {166833, 60000, 1001},
        // Neither: the quotient in lowest terms.
        {20000000, 1, 2}, {1234567, 10000000, 1234567},
        // Beyond a frame an hour, the bare quotient.
        {40000000000000, 1, 4000000},
        // No frame time: the default.
        {0, 30, 1}, {-1, 30, 1},
    };
    for (const auto& c : cases) {
        const CFrameRate rate = FrameRateOf(c.frameTime);
        EXPECT_EQ(rate.numerator, c.numerator) << c.frameTime;
        EXPECT_EQ(rate.denominator, c.denominator) << c.frameTime;
    }
}

class FrameStreamTest : public ::testing::Test {
protected:
    static constexpr LONG kWidth = 6, kHeight = 4, kRowBytes = 16;  // 4 alignment bytes a row

    // A frame of rows rows, every byte of it distinct from its neighbours'.
    TavrinFrame MakeFrame(LONG rows) {
        m_pixels.assign(size_t(kRowBytes) * kHeight, 0xEE);
        for (LONG row = 0; row < rows; ++row) {
            for (LONG i = 0; i < kWidth * 2; ++i) m_pixels[row * kRowBytes + i] = BYTE(20 + row * 16 + i);
        }
        TavrinFrame frame = {};
        frame.structSize = sizeof(TavrinFrame);
        frame.width = kWidth;
        frame.height = rows;
        frame.rowBytes = kRowBytes;
        frame.dataLength = rows * kRowBytes;
        frame.pixels = m_pixels.data();
        frame.flags = rows < kHeight ? TAVRIN_FRAME_CUT : 0;
        return frame;
    }

    // What the stream of kind holds after a whole frame and a frame cut to
    // two rows, read back from its file; with keep, after a third frame and
    // Keep(keep), as a run that stopped early leaves it. A file of an earlier
    // call is replaced, as --overwrite asks.
    std::vector<BYTE> Streamed(CStreamKind kind, const wchar_t* name, int keep = -1) {
        const std::wstring path = m_folder.Child(name);
        std::string error;
        {
            CFrameStream stream(kind);
            const TavrinLayout layout = {sizeof(TavrinLayout), kWidth, kHeight, kRowBytes};
            EXPECT_EQ(stream.Open(path, true, error), S_OK) << error;
            EXPECT_EQ(stream.Begin(layout, {30000, 1001}, error), S_OK) << error;
            for (size_t frame = 0; frame < (keep < 0 ? 2 : 3); ++frame) {
                EXPECT_EQ(stream.Write(MakeFrame(kRows[frame]), error), S_OK) << error;
            }
            if (keep >= 0) stream.Keep(static_cast<unsigned long>(keep));
        }
        std::vector<BYTE> bytes;
        if (keep == 0) {
            EXPECT_FALSE(PathExists(path)) << "a stream that keeps no frame stays";
        } else {
            EXPECT_TRUE(ReadWholeFile(path, &bytes));
        }
        return bytes;
    }

    // The YUY2 pair bytes of a frame of rows rows, black below them.
    static std::vector<BYTE> ExpectedYuy2(LONG rows) {
        std::vector<BYTE> expected;
        for (LONG row = 0; row < kHeight; ++row) {
            for (LONG i = 0; i < kWidth * 2; ++i) {
                static const BYTE kBlack[4] = {16, 128, 16, 128};
                expected.push_back(row < rows ? BYTE(20 + row * 16 + i) : kBlack[i % 4]);
            }
        }
        return expected;
    }

    // The stream of kind that holds the first frames frames of kRows.
    static std::vector<BYTE> Expected(CStreamKind kind, size_t frames) {
        std::string expected =
            kind == CStreamKind::Y4m ? "YUV4MPEG2 W6 H4 F30000:1001 Ip A1:1 C422 XCOLORRANGE=LIMITED\n" : "";
        for (size_t frame = 0; frame < frames; ++frame) {
            const std::vector<BYTE> yuy2 = ExpectedYuy2(kRows[frame]);
            if (kind == CStreamKind::Raw) {
                expected.append(yuy2.begin(), yuy2.end());
                continue;
            }
            std::string y, u, v;
            for (size_t i = 0; i < yuy2.size(); i += 4) {
                y += char(yuy2[i]);
                u += char(yuy2[i + 1]);
                y += char(yuy2[i + 2]);
                v += char(yuy2[i + 3]);
            }
            expected += "FRAME\n" + y + u + v;
        }
        return std::vector<BYTE>(expected.begin(), expected.end());
    }

    // A whole frame, one cut to two rows, a whole one.
    static constexpr LONG kRows[3] = {kHeight, 2, kHeight};

    CTestFolder m_folder{kToolsTestFolder};
    std::vector<BYTE> m_pixels;
};

TEST_F(FrameStreamTest, RawHoldsTheRowsWithoutAlignmentAndACutFramePaddedWithBlack) {
    EXPECT_EQ(Streamed(CStreamKind::Raw, L"frames.yuv"), Expected(CStreamKind::Raw, 2));
}

TEST_F(FrameStreamTest, Y4mStatesTheStreamThenHoldsEachFrameDeInterleaved) {
    EXPECT_EQ(Streamed(CStreamKind::Y4m, L"frames.y4m"), Expected(CStreamKind::Y4m, 2));
}

// A run that stopped early cuts each stream to the frames that every output
// holds, which drops a frame written in part or into only some of them.
TEST_F(FrameStreamTest, AStreamKeepsItsHeaderAndTheFramesItIsCutTo) {
    for (CStreamKind kind : {CStreamKind::Y4m, CStreamKind::Raw}) {
        for (int keep : {3, 2, 1, 0}) {
            SCOPED_TRACE((kind == CStreamKind::Y4m ? "Y4M, keep " : "raw, keep ") + std::to_string(keep));
            const std::vector<BYTE> kept = Streamed(kind, kind == CStreamKind::Y4m ? L"kept.y4m" : L"kept.yuv", keep);
            EXPECT_EQ(kept, keep == 0 ? std::vector<BYTE>() : Expected(kind, size_t(keep)));
        }
    }
}

TEST_F(FrameStreamTest, AStreamThatKeepsNoFrameIsDeletedAndAPathThatCannotBeMadeIsRefused) {
    const std::wstring path = m_folder.Child(L"failed.y4m");
    std::string error;
    CFrameStream stream(CStreamKind::Y4m);
    ASSERT_EQ(stream.Open(path, false, error), S_OK) << error;
    EXPECT_FALSE(stream.Output().IsStandardOutput());
    EXPECT_TRUE(PathExists(path));
    stream.Keep(0);
    EXPECT_FALSE(PathExists(path));

    CFrameStream missing(CStreamKind::Raw);
    EXPECT_TRUE(FAILED(missing.Open(m_folder.Child(L"no such folder\\frames.yuv"), false, error)));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

}  // namespace
