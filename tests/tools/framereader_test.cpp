// The reading side of the channel against a stand-in for the sink made of
// the same named objects: requests, announcements, time-outs and the checks
// of the header against the mapping before any row is read.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "channelnames.h"
#include "framereader.h"
#include "uniquename.h"

namespace {

// The sink's side: opens the consumer's events and makes the named mapping.
class CStandInSink {
public:
    // Only keeps the name. The events are opened in a separate step because the reader has to
    // create them first.
    explicit CStandInSink(const std::string& base) : m_base(base) {}
    // Works from whatever stage was reached: what was not opened or mapped is still null and is
    // skipped.
    ~CStandInSink() {
        if (m_view) UnmapViewOfFile(m_view);
        for (HANDLE h : {m_mapping, m_start, m_ready}) {
            if (h) CloseHandle(h);
        }
    }

    // Opening never creates, so this fails until the reader has made both events. Full access is
    // asked for because the tests wait on one event and set the other.
    bool OpenEvents() {
        m_start = OpenEventA(EVENT_ALL_ACCESS, FALSE, MakeStartEventName(m_base.c_str()).Data());
        m_ready = OpenEventA(EVENT_ALL_ACCESS, FALSE, MakeReadyEventName(m_base.c_str()).Data());
        return m_start && m_ready;
    }
    // Backed by the paging file, not by a file on disk. A length of 0 maps the whole object, and
    // as views cover whole pages, the region can look larger than size; tests therefore compare it
    // with "at least".
    bool MakeRegion(DWORD size) {
        m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                       MakeMappingName(m_base.c_str()).Data());
        m_view = m_mapping ? static_cast<BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0))
                           : nullptr;
        return m_view != nullptr;
    }
    // The header is three LONGs, 12 bytes in this order, at the very start of the view, so
    // MakeRegion has to have succeeded before.
    void LayHeader(LONG dataLength, LONG width, LONG height) {
        const LONG header[3] = {dataLength, width, height};
        std::memcpy(m_view, header, sizeof(header));
    }
    // Lays a frame: the header, then rows of a running byte pattern.
    void LayFrame(LONG dataLength, LONG width, LONG height, size_t rowBytes) {
        LayHeader(dataLength, width, height);
        // The height has to be positive here, as the cast would turn a negative one into a huge
        // count. The cases with a bad header use LayHeader alone.
        for (size_t i = 0; i < rowBytes * static_cast<size_t>(height); ++i) {
            // Multiplying by 7 makes neighbouring rows differ: with rows of 128 bytes, row 0
            // starts with 0 and row 1 with 128 * 7 = 896, which is 128 as a byte.
            m_view[12 + i] = static_cast<BYTE>(i * 7);
        }
    }
    HANDLE Start() const { return m_start; }
    HANDLE Ready() const { return m_ready; }

private:
    std::string m_base;
    HANDLE m_start = nullptr;
    HANDLE m_ready = nullptr;
    HANDLE m_mapping = nullptr;
    BYTE* m_view = nullptr;
};

class FrameReaderTest : public ::testing::Test {
protected:
    // m_sink copies the name from m_base, which works because m_base is declared, and so
    // initialised, first. The unique name keeps tests running side by side off each other's
    // events.
    FrameReaderTest()
        : m_base(UniqueName("tools-reader")), m_sink(m_base) {}

    void SetUp() override {
        ASSERT_EQ(m_reader.CreateEvents(m_base.c_str()), S_OK) << m_reader.LastError();
        ASSERT_TRUE(m_sink.OpenEvents());
        m_reader.SetLayout(m_layout);
    }

    const CFrameLayout m_layout = {64, 48, 128};
    std::string m_base;
    CStandInSink m_sink;
    CFrameReader m_reader;
    CVideoFrame m_frame;
};

TEST_F(FrameReaderTest, EachRequestSignalsTheStartEventOnce) {
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), WAIT_OBJECT_0);
    // Auto-reset: the sink's poll takes the request, a second poll finds none.
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

// Windows lets CreateEvent succeed on an existing name and hands out the same event, so the
// refusal depends on the reader noticing that it already existed.
TEST_F(FrameReaderTest, ASecondConsumerOfTheSameNameIsRefused) {
    CFrameReader other;
    EXPECT_TRUE(FAILED(other.CreateEvents(m_base.c_str())));
    EXPECT_NE(other.LastError().find("exists already"), std::string::npos) << other.LastError();
}

TEST_F(FrameReaderTest, AReaderElsewhereOpensTheEventsByName) {
    CFrameReader elsewhere;
    // The second reader creates nothing: its request arrives at the very start event that the
    // fixture's sink opened.
    ASSERT_EQ(elsewhere.OpenEvents(m_base.c_str()), S_OK) << elsewhere.LastError();
    ASSERT_EQ(elsewhere.RequestFrame(), S_OK);
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), WAIT_OBJECT_0);

    CFrameReader lost;
    EXPECT_TRUE(FAILED(lost.OpenEvents("tools-reader-no-such-channel")));
    EXPECT_NE(lost.LastError().find("cannot open the event Ox_Starttools-reader-no-such-channel"),
              std::string::npos)
        << lost.LastError();
}

TEST_F(FrameReaderTest, AMissingMappingIsReported) {
    EXPECT_EQ(m_reader.OpenRegion(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(m_reader.LastError().find("the mapping Ox_Map" + m_base + " is missing"), std::string::npos)
        << m_reader.LastError();
}

TEST_F(FrameReaderTest, AnAnnouncedFrameIsFoundInTheRegion) {
    // 12 bytes of header, 128 * 48 = 6144 of rows and 16 to spare make 6172.
    ASSERT_TRUE(m_sink.MakeRegion(12 + 128 * 48 + 16));
    ASSERT_EQ(m_reader.OpenRegion(), S_OK) << m_reader.LastError();
    EXPECT_GE(m_reader.RegionSize(), 12u + 128 * 48);
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    // The frame is complete before the ready event is set, because the reader may look at the
    // region as soon as it wakes. Both come after the request, which discards an earlier
    // announcement.
    m_sink.LayFrame(128 * 48, 64, 48, 128);
    SetEvent(m_sink.Ready());
    ASSERT_EQ(m_reader.WaitFrame(1000, nullptr, m_frame), S_OK) << m_reader.LastError();
    EXPECT_EQ(m_frame.header.dataLength, 128 * 48);
    EXPECT_EQ(m_frame.header.width, 64);
    EXPECT_EQ(m_frame.header.height, 48);
    EXPECT_EQ(m_frame.rowBytes, 128);
    ASSERT_EQ(m_frame.Bytes(), 128u * 48);
    for (size_t i = 0; i < m_frame.Bytes(); ++i) {
        ASSERT_EQ(m_frame.pixels[i], static_cast<BYTE>(i * 7)) << i;
    }
}

// Each case gets past the checks that the others fail. The negative height agrees with its layout,
// so only the size check can refuse it; 1280 * 480 + 12 = 614412 bytes exceed the region of 6172
// asked for; and 6143 bytes are one short of 128 * 48.
TEST_F(FrameReaderTest, AHeaderThatDoesNotFitIsRefusedBeforeAnyRowIsRead) {
    ASSERT_TRUE(m_sink.MakeRegion(12 + 128 * 48 + 16));
    ASSERT_EQ(m_reader.OpenRegion(), S_OK) << m_reader.LastError();
    const struct {
        const char* what;
        CFrameLayout layout;  // what the consumer handed to the sink
        LONG dataLength, width, height;
        const char* message;
    } cases[] = {
        {"other width", {64, 48, 128}, 128 * 48, 80, 48, "describes 80x48 pixels"},
        {"other height", {64, 48, 128}, 128 * 48, 64, 47, "describes 64x47 pixels"},
        {"negative height", {64, -48, 128}, 128 * 48, 64, -48, "inconsistent with the mapping"},
        {"larger than the mapping", {640, 480, 1280}, 1280 * 480, 640, 480,
         "need 614412 bytes with the header, but the mapped region has"},
        {"short sample", {64, 48, 128}, 128 * 48 - 1, 64, 48, "the sample held 6143 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The layout changes with the case while the region stays the same, so header and layout
        // can be made to agree even where the mapping is too small.
        m_reader.SetLayout(c.layout);
        ASSERT_EQ(m_reader.RequestFrame(), S_OK);
        m_sink.LayHeader(c.dataLength, c.width, c.height);
        SetEvent(m_sink.Ready());
        // Cleared so that a pointer still null after the wait shows that no rows were handed out
        // for a refused header.
        m_frame.pixels = nullptr;
        EXPECT_EQ(m_reader.WaitFrame(1000, nullptr, m_frame), kFrameHeaderMismatch);
        EXPECT_NE(m_reader.LastError().find(c.message), std::string::npos) << m_reader.LastError();
        EXPECT_EQ(m_frame.pixels, nullptr);
    }
}

TEST_F(FrameReaderTest, NoAnnouncementEndsInATimeOut) {
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    EXPECT_EQ(m_reader.WaitFrame(20, nullptr, m_frame), kFrameTimedOut);
    EXPECT_NE(m_reader.LastError().find("time-out: no frame within 20 ms"), std::string::npos)
        << m_reader.LastError();
}

TEST_F(FrameReaderTest, AnAnnouncementLeftFromAnEarlierRequestIsNotTheAnswer) {
    // The sink answered a request that had timed out already.
    SetEvent(m_sink.Ready());
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    EXPECT_EQ(m_reader.WaitFrame(20, nullptr, m_frame), kFrameTimedOut);
}

TEST_F(FrameReaderTest, AnInterruptEndsTheWaitAndLeavesTheRequest) {
    // Manual-reset and signalled from the start, so the wait ends at once instead of using up its
    // 1000 ms.
    HANDLE interrupt = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    EXPECT_EQ(m_reader.WaitFrame(1000, interrupt, m_frame), kFrameWaitInterrupted);
    // The start event is still set: the interrupt did not withdraw the request, and the sink can
    // answer it during a later wait.
    EXPECT_EQ(WaitForSingleObject(m_sink.Start(), 0), WAIT_OBJECT_0);
    CloseHandle(interrupt);
}

TEST_F(FrameReaderTest, AWaitResumedAfterAnInterruptKeepsTheRequestsDeadline) {
    HANDLE interrupt = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_EQ(m_reader.RequestFrame(), S_OK);
    // Returns at once, as the interrupt is already signalled, so almost all of the 40 ms are left
    // when the sleep begins; its 60 ms then outlast them.
    EXPECT_EQ(m_reader.WaitFrame(40, interrupt, m_frame), kFrameWaitInterrupted);
    Sleep(60);
    // The deadline has passed: the wait ends at once and names the time-out asked for.
    EXPECT_EQ(m_reader.WaitFrame(40, nullptr, m_frame), kFrameTimedOut);
    EXPECT_NE(m_reader.LastError().find("time-out: no frame within 40 ms"), std::string::npos)
        << m_reader.LastError();
    CloseHandle(interrupt);
}

}  // namespace
