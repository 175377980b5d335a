// The reading side of the channel against a stand-in for the sink made of
// the same named objects: requests, announcements, time-outs, answers that
// come late, and the rule of the header before any row is read.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <cstring>
#include <string>
#include <thread>

#include "channelnames.h"
#include "framereader.h"
#include "scopedhandle.h"
#include "uniquename.h"

namespace {

// The sink's side: opens the consumer's events and makes the named mapping.
class CStandInSink {
public:
    explicit CStandInSink(const std::string& base) : m_base(base) {}

    bool OpenEvents() {
        m_start.Reset(OpenEventA(EVENT_ALL_ACCESS, FALSE, MakeStartEventName(m_base.c_str()).Data()));
        m_ready.Reset(OpenEventA(EVENT_ALL_ACCESS, FALSE, MakeReadyEventName(m_base.c_str()).Data()));
        return m_start.IsOpen() && m_ready.IsOpen();
    }
    bool MakeRegion(DWORD size) {
        m_mapping.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                           MakeMappingName(m_base.c_str()).Data()));
        if (m_mapping.IsOpen()) m_view.Reset(MapViewOfFile(m_mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
        return m_view.Get() != nullptr;
    }
    void LayHeader(LONG dataLength, LONG width, LONG height) {
        const LONG header[3] = {dataLength, width, height};
        std::memcpy(View(), header, sizeof(header));
    }
    // Lays a frame: the header, then rows of a running byte pattern.
    void LayFrame(LONG dataLength, LONG width, LONG height, size_t rowBytes) {
        LayHeader(dataLength, width, height);
        for (size_t i = 0; i < rowBytes * static_cast<size_t>(height); ++i) {
            View()[12 + i] = static_cast<BYTE>(i * 7);
        }
    }
    HANDLE Start() const { return m_start.Get(); }
    HANDLE Ready() const { return m_ready.Get(); }

private:
    BYTE* View() const { return static_cast<BYTE*>(m_view.Get()); }

    std::string m_base;
    CKernelHandle m_start;
    CKernelHandle m_ready;
    CKernelHandle m_mapping;
    CMappedView m_view;
};

class FrameReaderTest : public ::testing::Test {
protected:
    FrameReaderTest()
        : m_base(UniqueName("tools-reader")), m_sink(m_base) {}

    void SetUp() override {
        ASSERT_EQ(m_reader.CreateEvents(m_base), S_OK) << Error();
        ASSERT_TRUE(m_sink.OpenEvents());
        m_reader.SetLayout(m_layout);
    }

    std::string Error() const { return m_error.Text(); }
    bool ErrorHolds(const std::string& words) const { return Error().find(words) != std::string::npos; }

    const FrameGeometry m_layout = {64, 48, 128};
    std::string m_base;
    CStandInSink m_sink;
    CChannelError m_error;
    CFrameReader m_reader{m_error};
    CVideoFrame m_frame;
};

TEST_F(FrameReaderTest, EachRequestSignalsTheStartEventOnce) {
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), WAIT_OBJECT_0);
    // Auto-reset: the sink's poll takes the request, a second poll finds none.
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(FrameReaderTest, ASecondConsumerOfTheSameNameIsRefused) {
    CChannelError otherError;
    CFrameReader other(otherError);
    EXPECT_TRUE(FAILED(other.CreateEvents(m_base)));
    EXPECT_NE(std::string(otherError.Text()).find("exists already"), std::string::npos)
        << otherError.Text();
}

TEST_F(FrameReaderTest, AReaderElsewhereOpensTheEventsByName) {
    CFrameReader elsewhere(m_error);
    ASSERT_EQ(elsewhere.OpenEvents(m_base), S_OK) << Error();
    ASSERT_EQ(elsewhere.RequestFrame(), S_OK);
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), WAIT_OBJECT_0);

    CFrameReader lost(m_error);
    EXPECT_TRUE(FAILED(lost.OpenEvents("tools-reader-no-such-channel")));
    EXPECT_TRUE(ErrorHolds("cannot open the event Ox_Starttools-reader-no-such-channel")) << Error();
}

// An owner's events whose DACL grants this process nothing, as an elevated
// owner's are to a process that is not: the reader says so, not that the
// events are missing.
TEST_F(FrameReaderTest, EventsThatDenyTheReaderAreReportedAsDenied) {
    const std::string base = UniqueName("tools-reader-denied");
    PSECURITY_DESCRIPTOR nothingGranted = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:", SDDL_REVISION_1, &nothingGranted, nullptr));
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, nothingGranted, FALSE};
    CKernelHandle start;
    CKernelHandle ready;
    start.Reset(CreateEventA(&attributes, FALSE, FALSE, MakeStartEventName(base.c_str()).Data()));
    ready.Reset(CreateEventA(&attributes, FALSE, FALSE, MakeReadyEventName(base.c_str()).Data()));
    LocalFree(nothingGranted);
    ASSERT_TRUE(start.IsOpen() && ready.IsOpen());

    CFrameReader denied(m_error);
    EXPECT_EQ(denied.OpenEvents(base), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(ErrorHolds("cannot open the event Ox_Start" + base + ": error 5")) << Error();
    EXPECT_TRUE(ErrorHolds("its security does not grant this process SYNCHRONIZE and EVENT_MODIFY_STATE")) << Error();
}

TEST_F(FrameReaderTest, AMissingMappingIsReported) {
    EXPECT_EQ(m_reader.OpenRegion(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(ErrorHolds("the mapping Ox_Map" + m_base + " is missing")) << Error();
}

TEST_F(FrameReaderTest, AnAnnouncedFrameIsFoundInTheRegion) {
    ASSERT_TRUE(m_sink.MakeRegion(12 + 128 * 48 + 16));
    ASSERT_EQ(m_reader.OpenRegion(), S_OK) << Error();
    EXPECT_GE(m_reader.RegionSize(), 12u + 128 * 48);
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    m_sink.LayFrame(128 * 48, 64, 48, 128);
    SetEvent(m_sink.Ready());
    ASSERT_EQ(m_reader.WaitFrame(1000, nullptr, m_frame), S_OK) << Error();
    EXPECT_EQ(m_frame.header.dataLength, 128 * 48);
    EXPECT_EQ(m_frame.header.width, 64);
    EXPECT_EQ(m_frame.header.height, 48);
    EXPECT_EQ(m_frame.rowBytes, 128);
    EXPECT_FALSE(m_frame.cut);
    ASSERT_EQ(m_frame.Bytes(), 128u * 48);
    for (size_t i = 0; i < m_frame.Bytes(); ++i) {
        ASSERT_EQ(m_frame.pixels[i], static_cast<BYTE>(i * 7)) << i;
    }
}

TEST_F(FrameReaderTest, AFrameOfFewerRowsIsHandedOverAsCut) {
    ASSERT_TRUE(m_sink.MakeRegion(12 + 128 * 48 + 16));
    ASSERT_EQ(m_reader.OpenRegion(), S_OK) << Error();
    // The rows laid and the sample's length, as the sink writes a cut frame:
    // one row, and a sample that held more than the rows laid.
    const struct {
        LONG rows, dataLength;
    } cases[] = {{30, 128 * 30}, {1, 128 * 5 + 1}, {47, 128 * 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        ASSERT_EQ(m_reader.RequestFrame(), S_OK);
        m_sink.LayFrame(c.dataLength, 64, c.rows, 128);
        SetEvent(m_sink.Ready());
        ASSERT_EQ(m_reader.WaitFrame(1000, nullptr, m_frame), S_OK) << Error();
        EXPECT_TRUE(m_frame.cut);
        EXPECT_EQ(m_frame.header.height, c.rows);
        EXPECT_EQ(m_frame.header.dataLength, c.dataLength);
        ASSERT_EQ(m_frame.Bytes(), 128u * c.rows);
        for (size_t i = 0; i < m_frame.Bytes(); ++i) {
            ASSERT_EQ(m_frame.pixels[i], static_cast<BYTE>(i * 7)) << i;
        }
    }
}

TEST_F(FrameReaderTest, ASampleCountedWithoutAlignmentBytesIsHandedOverWhole) {
    // 21 pixels: rows of 42 picture bytes, 44 apart; the source counts 20 * 42.
    ASSERT_TRUE(m_sink.MakeRegion(12 + 44 * 20 + 16));
    ASSERT_EQ(m_reader.OpenRegion(), S_OK) << Error();
    m_reader.SetLayout({21, 20, 44});
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    m_sink.LayFrame(840, 21, 20, 44);
    SetEvent(m_sink.Ready());
    ASSERT_EQ(m_reader.WaitFrame(1000, nullptr, m_frame), S_OK) << Error();
    EXPECT_FALSE(m_frame.cut);
    EXPECT_EQ(m_frame.Bytes(), 44u * 20);
}

TEST_F(FrameReaderTest, AHeaderThatDoesNotFitIsRefusedBeforeAnyRowIsRead) {
    ASSERT_TRUE(m_sink.MakeRegion(12 + 128 * 48 + 16));
    ASSERT_EQ(m_reader.OpenRegion(), S_OK) << Error();
    const struct {
        const char* what;
        FrameGeometry layout;  // what the consumer handed to the sink
        LONG dataLength, width, height;
        const char* message;
    } cases[] = {
        {"other width", {64, 48, 128}, 128 * 48, 80, 48, "describes 80x48 pixels"},
        {"more rows than the layout", {64, 48, 128}, 128 * 49, 64, 49, "describes 64x49 pixels"},
        {"no rows", {64, 48, 128}, 128 * 48, 64, 0, "describes 64x0 pixels"},
        {"negative height", {64, 48, 128}, 128 * 48, 64, -48, "describes 64x-48 pixels"},
        {"larger than the mapping", {640, 480, 1280}, 1280 * 480, 640, 480,
         "need 614412 bytes with the header, but the mapped region has"},
        {"cut, still larger than the mapping", {640, 480, 1280}, 1280 * 400, 640, 400,
         "need 512012 bytes with the header, but the mapped region has"},
        {"short sample", {64, 48, 128}, 128 * 48 - 1, 64, 48, "the sample held 6143 bytes"},
        {"short sample of a cut frame", {64, 48, 128}, 128 * 20 - 1, 64, 20,
         "the sample held 2559 bytes, less than the 2560 bytes of the 20 rows laid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_reader.SetLayout(c.layout);
        ASSERT_EQ(m_reader.RequestFrame(), S_OK);
        m_sink.LayHeader(c.dataLength, c.width, c.height);
        SetEvent(m_sink.Ready());
        m_frame.pixels = nullptr;
        EXPECT_EQ(m_reader.WaitFrame(1000, nullptr, m_frame), kFrameHeaderMismatch);
        EXPECT_TRUE(ErrorHolds(c.message)) << Error();
        EXPECT_EQ(m_frame.pixels, nullptr);
    }
}

TEST_F(FrameReaderTest, NoAnnouncementEndsInATimeOut) {
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    EXPECT_EQ(m_reader.WaitFrame(20, nullptr, m_frame), kFrameTimedOut);
    EXPECT_TRUE(ErrorHolds("time-out: no frame within 20 ms")) << Error();
}

// The sink takes a request whose wait has ended, and answers it late.
TEST_F(FrameReaderTest, ARetryAfterATimeOutTakesTheLateAnswerWithoutASecondRequest) {
    ASSERT_TRUE(m_sink.MakeRegion(12 + 128 * 48 + 16));
    ASSERT_EQ(m_reader.OpenRegion(), S_OK) << Error();
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    ASSERT_EQ(m_reader.WaitFrame(20, nullptr, m_frame), kFrameTimedOut);
    ASSERT_EQ(WaitForSingleObject(m_sink.Start(), 0), WAIT_OBJECT_0);  // taken, being laid

    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    // No second request: nothing may let the sink overwrite the frame.
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    m_sink.LayFrame(128 * 48, 64, 48, 128);
    SetEvent(m_sink.Ready());
    ASSERT_EQ(m_reader.WaitFrame(1000, nullptr, m_frame), S_OK) << Error();
    EXPECT_EQ(m_frame.header.height, 48);
    EXPECT_EQ(m_frame.pixels[5], static_cast<BYTE>(5 * 7));

    // The next request is an ordinary one again.
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), WAIT_OBJECT_0);
}

TEST_F(FrameReaderTest, ARetryOfARequestTheSinkNeverTookAsksOnce) {
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    ASSERT_EQ(m_reader.WaitFrame(20, nullptr, m_frame), kFrameTimedOut);
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(FrameReaderTest, ATakenRequestWhoseAnswerNeverComesIsGivenUp) {
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    ASSERT_EQ(m_reader.WaitFrame(20, nullptr, m_frame), kFrameTimedOut);
    ASSERT_EQ(WaitForSingleObject(m_sink.Start(), 0), WAIT_OBJECT_0);
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    ASSERT_EQ(m_reader.WaitFrame(20, nullptr, m_frame), kFrameTimedOut);
    // A whole wait without the late answer: the next request asks anew.
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), WAIT_OBJECT_0);
}

TEST_F(FrameReaderTest, AnAnnouncementLeftFromAnEarlierRequestIsNotTheAnswer) {
    // The sink answered a request that had timed out already.
    SetEvent(m_sink.Ready());
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    EXPECT_EQ(m_reader.WaitFrame(20, nullptr, m_frame), kFrameTimedOut);
}

TEST_F(FrameReaderTest, AnInterruptEndsTheWaitAndLeavesTheRequest) {
    CKernelHandle interrupt;
    interrupt.Reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    EXPECT_EQ(m_reader.WaitFrame(1000, interrupt.Get(), m_frame), kFrameWaitInterrupted);
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), WAIT_OBJECT_0);
}

TEST_F(FrameReaderTest, AWaitResumedAfterAnInterruptKeepsTheRequestsDeadline) {
    CKernelHandle interrupt;
    interrupt.Reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    EXPECT_EQ(m_reader.WaitFrame(40, interrupt.Get(), m_frame), kFrameWaitInterrupted);
    Sleep(60);
    // The deadline has passed: the wait ends at once and names the time-out asked for.
    EXPECT_EQ(m_reader.WaitFrame(40, nullptr, m_frame), kFrameTimedOut);
    EXPECT_TRUE(ErrorHolds("time-out: no frame within 40 ms")) << Error();
}

// The consumer lets its view go (a new format) while a request is out; the
// sink's answer lands in the region let go, and the fresh view shows no frame
// of the layout. The reader asks once more, within the same deadline.
struct LostAnswerCase {
    const char* name;
    bool secondAnswerFits;
    HRESULT expected;
};

class FrameReaderLostAnswerTest : public FrameReaderTest,
                                  public ::testing::WithParamInterface<LostAnswerCase> {};

TEST_P(FrameReaderLostAnswerTest, IsAskedForOnceMore) {
    ASSERT_TRUE(m_sink.MakeRegion(12 + 128 * 48 + 16));
    ASSERT_EQ(m_reader.OpenRegion(), S_OK) << Error();
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    ASSERT_EQ(WaitForSingleObject(m_sink.Start(), 0), WAIT_OBJECT_0);
    m_reader.CloseRegion();
    ASSERT_EQ(m_reader.OpenRegion(), S_OK) << Error();
    SetEvent(m_sink.Ready());  // laid elsewhere: the header here stays empty

    // The stand-in answers the second request; bounded by its own wait.
    bool asked = false;
    std::thread answer([&] {
        asked = WaitForSingleObject(m_sink.Start(), 5000) == WAIT_OBJECT_0;
        if (!asked) return;
        if (GetParam().secondAnswerFits) {
            m_sink.LayFrame(128 * 48, 64, 48, 128);
        } else {
            m_sink.LayHeader(128 * 48, 32, 48);
        }
        SetEvent(m_sink.Ready());
    });
    const HRESULT hr = m_reader.WaitFrame(5000, nullptr, m_frame);
    answer.join();
    EXPECT_TRUE(asked) << "no second request reached the sink";
    EXPECT_EQ(hr, GetParam().expected) << Error();
    if (hr == S_OK) {
        EXPECT_EQ(m_frame.pixels[5], static_cast<BYTE>(5 * 7));
    }
    // Asked for once: no further request is left on the start event.
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

INSTANTIATE_TEST_SUITE_P(
    FrameReaderTest, FrameReaderLostAnswerTest,
    ::testing::Values(LostAnswerCase{"SecondAnswerIsTheFrame", true, S_OK},
                      LostAnswerCase{"SecondAnswerDoesNotFitEither", false, kFrameHeaderMismatch}),
    [](const ::testing::TestParamInfo<LostAnswerCase>& info) { return std::string(info.param.name); });

TEST_F(FrameReaderTest, AnEmptyHeaderWithoutALetGoRegionIsNotAskedForAgain) {
    ASSERT_TRUE(m_sink.MakeRegion(12 + 128 * 48 + 16));
    ASSERT_EQ(m_reader.OpenRegion(), S_OK) << Error();
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    ASSERT_EQ(WaitForSingleObject(m_sink.Start(), 0), WAIT_OBJECT_0);
    SetEvent(m_sink.Ready());
    EXPECT_EQ(m_reader.WaitFrame(1000, nullptr, m_frame), kFrameHeaderMismatch);
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

}  // namespace
