// The sink in a real filter graph of the runtime, behind the test source:
// connection, the channel following the graph's state, consumers in another
// thread and in another process, end of stream, and the position pass-through.

#include <gtest/gtest.h>

#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <dvdmedia.h>
#include <evcode.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "childprocess.h"
#include "connectedpicture.h"
#include "consumerchannel.h"
#include "filterpins.h"
#include "grapheventqueue.h"
#include "positionpin.h"
#include "regionframe.h"
#include "sinkgraph.h"
#include "testfolder.h"
#include "testprocess.h"
#include "videotype.h"

namespace {

// An upper limit for a slow machine, not a delay: a wait ends as soon as its frame or event comes.
const DWORD kFrameTimeoutMs = 20000;

// The negative limit is for tests whose consumer decides how many frames it takes, so that the
// stream must not end first.
TestSourceConfig Endless() {
    TestSourceConfig config;
    config.frameLimit = -1;
    return config;
}

// What a consumer saw: the index of every frame, or why it stopped.
struct ConsumedFrames {
    std::vector<LONG> indices;
    std::string error;
};

// Asks for one frame, waits for it and only then reads the region, so request and check take
// turns. The first failure ends the loop and leaves its reason in error; the indices gathered
// until then stay. After a good run with count 3, error is empty and indices has three entries.
ConsumedFrames ConsumeFrames(const CConsumerEvents& events, const CRegionView& view, int count, LONG width,
                             LONG height) {
    ConsumedFrames result;
    for (int i = 0; i < count; ++i) {
        if (!events.RequestFrame(kFrameTimeoutMs)) {
            result.error = "no frame " + std::to_string(i);
            break;
        }
        LONG index = -1;
        if (!ReadRegionFrame(view.Data(), width, height, &index, &result.error)) break;
        result.indices.push_back(index);
    }
    return result;
}

// Gaps are allowed, because the source may move on between two requests, but a repeated or older
// frame is not: 4, 7, 9 passes and 4, 4 fails. A list of no or one entry passes unchecked, so
// callers also look at the error or the size.
void ExpectIncreasing(const std::vector<LONG>& indices) {
    for (size_t i = 1; i < indices.size(); ++i)
        EXPECT_LT(indices[i - 1], indices[i]) << "frame " << i << " is not a later frame";
}

// Holds one graph for each test. Make only builds it, for tests that look at the unconnected sink
// or connect it themselves; MakeConnected goes on to join source and sink with the same type.
class SinkGraphTest : public ::testing::Test {
protected:
    void Make(const CMediaType& type, const TestSourceConfig& config) {
        ASSERT_EQ(m_graph.Build(type, config), S_OK);
    }
    void MakeConnected(const CMediaType& type, const TestSourceConfig& config) {
        Make(type, config);
        ASSERT_EQ(m_graph.Connect(&type), S_OK);
    }
    // The timeout of 0 makes this a question without waiting. Since S_OK is expected, a sink that
    // is still on its way to a state, and answers VFW_S_STATE_INTERMEDIATE, fails here.
    FILTER_STATE SinkState() {
        FILTER_STATE state = State_Stopped;
        EXPECT_EQ(m_graph.SinkFilter()->GetState(0, &state), S_OK);
        return state;
    }

    CSinkGraph m_graph;
};

// A connected type, made from a 20 x 20 picture of subtype in a block of
// formatType and changed, and the format named before, made from 20 x 20 YUY2.
struct ConnectionCase {
    const char* name;
    const GUID* subtype;
    const GUID* formatType;
    // Called without a null check, so a row that changes nothing names Unchanged.
    void (*change)(CMediaType& mt);
    void (*named)(CMediaType& mt);  // null: no format named
    // One verdict for every way of asking: QueryAccept, Connect and, where a format is named,
    // SetFileName on the connected sink.
    bool accepted;
};

// Fits only a block laid out as VIDEOINFOHEADER, where bmiHeader starts at byte 48. In a
// VIDEOINFOHEADER2 it starts at byte 72, so rows that change the bitmap of such a block go through
// BitmapOf.
VIDEOINFOHEADER& FormatOf(CMediaType& mt) { return *reinterpret_cast<VIDEOINFOHEADER*>(mt.Format()); }

// In the named column this differs from null: it names a format of the plain 20 x 20 picture,
// while null names none.
void Unchanged(CMediaType&) {}

// The bitmap of a type whose sides a case changes, with no image size: the
// size of the old sides names no row layout of the new ones.
BITMAPINFOHEADER& ResizedBitmapOf(CMediaType& mt) {
    BitmapOf(mt).biSizeImage = 0;
    return BitmapOf(mt);
}

// Samples large enough for a picture a row or a column larger, so that only
// its shape can refuse it.
void WidenSamples(CMediaType& mt) { mt.lSampleSize *= 2; }

// A decoder's padded buffer, biWidth 24 and 22 rows, around the 20 x 20
// picture that rcSource (the block's first rectangle) names.
void PadAround20x20(CMediaType& mt) {
    // The buffer outgrows the picture: in NV12, 20 x 20 takes 600 bytes and 24 x 22 takes 792.
    // Without more room in the sample, its size alone could cause a refusal, and the rectangle
    // rules would go untested.
    WidenSamples(mt);
    // This first access also clears the image size, so the height below can be set through
    // BitmapOf.
    ResizedBitmapOf(mt).biWidth = 24;
    BitmapOf(mt).biHeight = 22;
    *reinterpret_cast<RECT*>(mt.Format()) = RECT{0, 0, 20, 20};
}

// Pointers, because the table keeps addresses of GUIDs; the test dereferences them when it makes
// the type.
const GUID* const kYuy2 = &MEDIASUBTYPE_YUY2;
const GUID* const kVideoInfo = &FORMAT_VideoInfo;
const GUID* const kVideoInfo2 = &FORMAT_VideoInfo2;

// Each row's name becomes part of a test name, so it must be unique and made of letters, digits
// and underscores. Many rows sit one step past a limit: 599 bytes against the 600 of a 20 x 20
// I420 picture, 1599 against 1600 for RGB32, and blocks of 87 and 111 bytes against the 88 of
// VIDEOINFOHEADER and the 112 of VIDEOINFOHEADER2. A row that names a format needs a type the sink
// accepts while none is named, because the test connects it that way first.
const ConnectionCase kConnectionCases[] = {
    {"Yuy2_20x20", kYuy2, kVideoInfo, Unchanged, nullptr, true},
    {"FormatTypeNull", kYuy2, &GUID_NULL, Unchanged, nullptr, true},
    {"Yuy2VideoInfo2", kYuy2, kVideoInfo2, Unchanged, nullptr, true},
    // Every converted subtype, in both blocks.
    {"Uyvy", &MEDIASUBTYPE_UYVY, kVideoInfo, Unchanged, nullptr, true},
    {"UyvyVideoInfo2", &MEDIASUBTYPE_UYVY, kVideoInfo2, Unchanged, nullptr, true},
    {"Yvyu", &MEDIASUBTYPE_YVYU, kVideoInfo, Unchanged, nullptr, true},
    {"YvyuVideoInfo2", &MEDIASUBTYPE_YVYU, kVideoInfo2, Unchanged, nullptr, true},
    {"Nv12", &MEDIASUBTYPE_NV12, kVideoInfo, Unchanged, nullptr, true},
    {"Nv12VideoInfo2", &MEDIASUBTYPE_NV12, kVideoInfo2, Unchanged, nullptr, true},
    {"I420", &kMediaSubtypeI420, kVideoInfo, Unchanged, nullptr, true},
    {"I420VideoInfo2", &kMediaSubtypeI420, kVideoInfo2, Unchanged, nullptr, true},
    {"Iyuv", &MEDIASUBTYPE_IYUV, kVideoInfo, Unchanged, nullptr, true},
    {"IyuvVideoInfo2", &MEDIASUBTYPE_IYUV, kVideoInfo2, Unchanged, nullptr, true},
    {"Yv12", &MEDIASUBTYPE_YV12, kVideoInfo, Unchanged, nullptr, true},
    {"Yv12VideoInfo2", &MEDIASUBTYPE_YV12, kVideoInfo2, Unchanged, nullptr, true},
    {"Rgb24", &MEDIASUBTYPE_RGB24, kVideoInfo, Unchanged, nullptr, true},
    {"Rgb24VideoInfo2", &MEDIASUBTYPE_RGB24, kVideoInfo2, Unchanged, nullptr, true},
    {"Rgb32", &MEDIASUBTYPE_RGB32, kVideoInfo, Unchanged, nullptr, true},
    {"Rgb32VideoInfo2", &MEDIASUBTYPE_RGB32, kVideoInfo2, Unchanged, nullptr, true},
    {"Ayuv", &MEDIASUBTYPE_AYUV, kVideoInfo2, Unchanged, nullptr, true},
    {"P010", &kMediaSubtypeP010, kVideoInfo2, Unchanged, nullptr, true},
    {"P016", &kMediaSubtypeP016, kVideoInfo, Unchanged, nullptr, true},
    // The visible picture of a padded buffer is the picture, and must fit
    // the named format; rcSource must lie inside the buffer from its corner.
    {"Nv12PaddedNamedTheVisiblePicture", &MEDIASUBTYPE_NV12, kVideoInfo2, PadAround20x20, Unchanged, true},
    {"Yuy2PaddedNamedTheVisiblePicture", kYuy2, kVideoInfo, PadAround20x20, Unchanged, true},
    {"P010PaddedNamedTheBuffer", &kMediaSubtypeP010, kVideoInfo2, PadAround20x20,
     [](CMediaType& mt) { FormatOf(mt).bmiHeader.biWidth = 24; }, false},
    {"Nv12SourceRectanglePastTheBuffer", &MEDIASUBTYPE_NV12, kVideoInfo,
     [](CMediaType& mt) { *reinterpret_cast<RECT*>(mt.Format()) = RECT{0, 0, 22, 20}; }, nullptr, false},
    {"Nv12SourceRectangleOffTheCorner", &MEDIASUBTYPE_NV12, kVideoInfo2,
     [](CMediaType& mt) {
         // The rectangle set next is still 20 x 20 and still inside the 24 x 22 buffer, so its
         // distance from the corner is the one thing left to refuse.
         PadAround20x20(mt);
         *reinterpret_cast<RECT*>(mt.Format()) = RECT{2, 2, 22, 22};
     },
     nullptr, false},
    // Interlaced 4:2:0 takes whole pairs of field rows.
    {"Nv12Interlaced", &MEDIASUBTYPE_NV12, kVideoInfo2,
     [](CMediaType& mt) { reinterpret_cast<VIDEOINFOHEADER2*>(mt.Format())->dwInterlaceFlags = 1; }, nullptr, true},
    {"I420Interlaced22Rows", &kMediaSubtypeI420, kVideoInfo2,
     [](CMediaType& mt) {
         // 20 x 22 in I420 takes 660 bytes, more than the 600 of 20 rows; the larger sample leaves
         // the row count as the reason for the refusal.
         WidenSamples(mt);
         // 22 rows give each field 11, which do not divide into pairs for 4:2:0 chroma. The 20
         // rows of Nv12Interlaced give each field 10, and that row is accepted.
         ResizedBitmapOf(mt).biHeight = 22;
         reinterpret_cast<VIDEOINFOHEADER2*>(mt.Format())->dwInterlaceFlags = 1;
     },
     nullptr, false},
    {"Rgb24TopDown", &MEDIASUBTYPE_RGB24, kVideoInfo, [](CMediaType& mt) { BitmapOf(mt).biHeight = -20; }, nullptr,
     true},
    {"Rgb32TopDown19Rows", &MEDIASUBTYPE_RGB32, kVideoInfo, [](CMediaType& mt) { ResizedBitmapOf(mt).biHeight = -19; },
     nullptr, false},
    {"Rgb24UnknownSampleSize", &MEDIASUBTYPE_RGB24, kVideoInfo, [](CMediaType& mt) { mt.lSampleSize = 0; }, nullptr,
     true},
    // Refusals of a converted type's shape.
    {"Nv12OddWidth", &MEDIASUBTYPE_NV12, kVideoInfo, [](CMediaType& mt) { WidenSamples(mt); ResizedBitmapOf(mt).biWidth = 21; }, nullptr, false},
    {"I420OddHeight", &kMediaSubtypeI420, kVideoInfo2, [](CMediaType& mt) { WidenSamples(mt); ResizedBitmapOf(mt).biHeight = 21; }, nullptr,
     false},
    {"Yv12TopDown", &MEDIASUBTYPE_YV12, kVideoInfo, [](CMediaType& mt) { BitmapOf(mt).biHeight = -20; }, nullptr,
     false},
    {"UyvyOddWidth", &MEDIASUBTYPE_UYVY, kVideoInfo, [](CMediaType& mt) { WidenSamples(mt); ResizedBitmapOf(mt).biWidth = 21; }, nullptr, false},
    {"YvyuOddHeight", &MEDIASUBTYPE_YVYU, kVideoInfo2, [](CMediaType& mt) { WidenSamples(mt); ResizedBitmapOf(mt).biHeight = 21; }, nullptr,
     true},
    {"Yuy2OddWidth", kYuy2, kVideoInfo, [](CMediaType& mt) { ResizedBitmapOf(mt).biWidth = 21; }, nullptr, true},
    {"Nv12Width18", &MEDIASUBTYPE_NV12, kVideoInfo, [](CMediaType& mt) { ResizedBitmapOf(mt).biWidth = 18; }, nullptr, false},
    {"I420SampleSizeShortOfThePicture", &kMediaSubtypeI420, kVideoInfo, [](CMediaType& mt) { mt.SetSampleSize(599); },
     nullptr, false},
    {"Rgb32SampleSizeShortOfThePicture", &MEDIASUBTYPE_RGB32, kVideoInfo2,
     [](CMediaType& mt) { mt.SetSampleSize(1599); }, nullptr, false},
    {"Rgb565", &MEDIASUBTYPE_RGB565, kVideoInfo, Unchanged, nullptr, false},
    // Format types and blocks: each block is read with its own layout.
    {"FormatTypeMpeg2Video", kYuy2, &FORMAT_MPEG2Video, Unchanged, nullptr, false},
    {"Nv12FormatTypeWaveFormatEx", &MEDIASUBTYPE_NV12, &FORMAT_WaveFormatEx, Unchanged, nullptr, false},
    {"VideoInfo2BlockOfAVideoInfoHeader", kYuy2, kVideoInfo2,
     [](CMediaType& mt) { mt.cbFormat = sizeof(VIDEOINFOHEADER); }, nullptr, false},
    {"Nv12VideoInfo2BlockOf111Bytes", &MEDIASUBTYPE_NV12, kVideoInfo2, [](CMediaType& mt) { mt.cbFormat = 111; },
     nullptr, false},
    {"Rgb24FormatBlockOf87Bytes", &MEDIASUBTYPE_RGB24, kVideoInfo, [](CMediaType& mt) { mt.cbFormat = 87; }, nullptr,
     false},
    // Variable-size samples, as the runtime's splitters and decoders propose
    // raw video, whose format block describes the whole picture.
    {"VariableSizeSamples", kYuy2, kVideoInfo, [](CMediaType& mt) { mt.SetVariableSize(); }, nullptr, true},
    {"Nv12VariableSizeSamples", &MEDIASUBTYPE_NV12, kVideoInfo, [](CMediaType& mt) { mt.SetVariableSize(); }, nullptr,
     true},
    {"Nv12VariableSizeSamplesWithoutImageSize", &MEDIASUBTYPE_NV12, kVideoInfo2,
     [](CMediaType& mt) {
         mt.SetVariableSize();
         // With samples of variable size and no image size, the picture's size can come only from
         // its sides and subtype. Leaving the image size at zero is no ground for refusal.
         BitmapOf(mt).biSizeImage = 0;
     },
     nullptr, true},
    {"Nv12VariableSizeSamplesOfAShorterImage", &MEDIASUBTYPE_NV12, kVideoInfo,
     [](CMediaType& mt) {
         mt.SetVariableSize();
         // One byte short: 20 * 20 * 3 / 2 is 600, so the block claims 599. Although the samples
         // vary in size, an image size that is given must still hold the picture.
         BitmapOf(mt).biSizeImage = 20 * 20 * 3 / 2 - 1;
     },
     nullptr, false},
    {"FormatBlockOf60Bytes", kYuy2, kVideoInfo, [](CMediaType& mt) { mt.cbFormat = 60; }, nullptr, false},
    {"NoFormatBlock", kYuy2, kVideoInfo, [](CMediaType& mt) { mt.ResetFormatBuffer(); }, nullptr, false},
    {"Width19", kYuy2, kVideoInfo, [](CMediaType& mt) { FormatOf(mt).bmiHeader.biWidth = 19; }, nullptr, false},
    {"HeightMinus480", kYuy2, kVideoInfo, [](CMediaType& mt) { ResizedBitmapOf(mt).biHeight = -480; }, nullptr,
     false},
    {"AudioMajorType", kYuy2, kVideoInfo, [](CMediaType& mt) { mt.SetType(&MEDIATYPE_Audio); }, nullptr, false},
    // The named format's rows decide: the same row bytes, no more rows.
    {"NamedTheSamePicture", kYuy2, kVideoInfo, Unchanged, Unchanged, true},
    {"NamedAWiderPicture", kYuy2, kVideoInfo, Unchanged, [](CMediaType& mt) { FormatOf(mt).bmiHeader.biWidth = 24; },
     false},
    {"NamedANarrowerPicture", kYuy2, kVideoInfo, [](CMediaType& mt) { ResizedBitmapOf(mt).biWidth = 40; },
     Unchanged, false},
    {"NamedAnOddWidthPaddedToTheSameRows", kYuy2, kVideoInfo,
     [](CMediaType& mt) { ResizedBitmapOf(mt).biWidth = 22; },
     [](CMediaType& mt) { FormatOf(mt).bmiHeader.biWidth = 21; }, false},
    {"NamedRowsOf24BitPixels", kYuy2, kVideoInfo, Unchanged,
     [](CMediaType& mt) { FormatOf(mt).bmiHeader.biBitCount = 24; }, false},
    {"NamedFewerRows", kYuy2, kVideoInfo, Unchanged, [](CMediaType& mt) { FormatOf(mt).bmiHeader.biHeight = 19; },
     false},
    {"NamedMoreRowsCutsTheFrame", kYuy2, kVideoInfo, Unchanged,
     [](CMediaType& mt) { FormatOf(mt).bmiHeader.biHeight = 40; }, true},
    {"NamedTopDownOfTheSameSize", kYuy2, kVideoInfo, Unchanged,
     [](CMediaType& mt) { FormatOf(mt).bmiHeader.biHeight = -20; }, true},
    {"NamedACropOfTheSameWidth", kYuy2, kVideoInfo, Unchanged,
     [](CMediaType& mt) { FormatOf(mt).rcTarget = RECT{2, 2, 18, 18}; }, true},
    {"Yuy2VideoInfo2NamedFewerRows", kYuy2, kVideoInfo2, Unchanged,
     [](CMediaType& mt) { FormatOf(mt).bmiHeader.biHeight = 19; }, false},
    // A converted picture is laid whole: the named size exactly, no crop.
    {"Nv12NamedTheSamePicture", &MEDIASUBTYPE_NV12, kVideoInfo2, Unchanged, Unchanged, true},
    {"Rgb24TopDownNamedTheSamePicture", &MEDIASUBTYPE_RGB24, kVideoInfo,
     [](CMediaType& mt) { BitmapOf(mt).biHeight = -20; }, Unchanged, true},
    {"Rgb32NamedTopDownOfTheSameSize", &MEDIASUBTYPE_RGB32, kVideoInfo, Unchanged,
     [](CMediaType& mt) { FormatOf(mt).bmiHeader.biHeight = -20; }, true},
    {"I420NamedACrop", &kMediaSubtypeI420, kVideoInfo, Unchanged,
     [](CMediaType& mt) { FormatOf(mt).rcTarget = RECT{2, 2, 18, 18}; }, false},
    {"UyvyNamedMoreRows", &MEDIASUBTYPE_UYVY, kVideoInfo, Unchanged,
     [](CMediaType& mt) { FormatOf(mt).bmiHeader.biHeight = 40; }, false},
    {"Rgb32NamedFewerRows", &MEDIASUBTYPE_RGB32, kVideoInfo2, Unchanged,
     [](CMediaType& mt) { FormatOf(mt).bmiHeader.biHeight = 19; }, false},
    {"Yv12NamedAWiderPicture", &MEDIASUBTYPE_YV12, kVideoInfo, Unchanged,
     [](CMediaType& mt) { FormatOf(mt).bmiHeader.biWidth = 24; }, false},
    {"YvyuNamedRowsOf24BitPixels", &MEDIASUBTYPE_YVYU, kVideoInfo, Unchanged,
     [](CMediaType& mt) { FormatOf(mt).bmiHeader.biBitCount = 24; }, false},
};

// Joins the fixture with the parameter interface, so that TEST_P can use Make and the graph as the
// plain tests do.
class SinkConnection : public SinkGraphTest, public ::testing::WithParamInterface<ConnectionCase> {};

// Runs one row through both orders of events. A row with a named format first connects and then
// names it; after that the pins are parted, the format is named again and the common part below
// connects under it. Both orders must reach the same verdict. Rows without a named format go
// straight to the common part.
TEST_P(SinkConnection, AcceptsVideoOfAtLeast20x20ThatFitsTheNamedFormat) {
    CMediaType type = MakeVideoType(*GetParam().subtype, 20, 20, *GetParam().formatType);
    GetParam().change(type);
    // The default source settings are enough, since this test never runs the graph.
    Make(type, TestSourceConfig());
    IPin* sourcePin = m_graph.Source()->OutputPin();

    if (GetParam().named) {
        CMediaType named = MakeYuy2Type(20, 20);
        GetParam().named(named);
        const std::wstring name = UniqueChannelName(L"accept");
        // Named while connected, the same rule decides, and a refusal changes nothing.
        ASSERT_EQ(m_graph.Connect(&type), S_OK);
        // The refusal comes from SetFileName itself, with the code a refused connection gives,
        // rather than later when the graph runs.
        EXPECT_EQ(m_graph.FileSink()->SetFileName(name.c_str(), &named),
                  GetParam().accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED);
        // A refused format must leave no backing file behind, and an accepted one creates it at
        // once, although the graph is stopped.
        EXPECT_EQ(PathExists(name), GetParam().accepted);
        // The graph's Disconnect parts only the pin it is given, so each end needs its own call;
        // with one left out, the later Connect would meet a pin that is still connected.
        ASSERT_EQ(m_graph.Graph()->Disconnect(m_graph.SinkPin()), S_OK);
        ASSERT_EQ(m_graph.Graph()->Disconnect(sourcePin), S_OK);
        // Without a connection there is no type to compare with, so even a format that was just
        // refused is taken. It then decides the connection tried below.
        ASSERT_EQ(m_graph.FileSink()->SetFileName(name.c_str(), &named), S_OK) << "unconnected";
    }

    // Asked while the sink is unconnected. QueryAccept refuses with S_FALSE, which is a success
    // code, so the exact value is compared rather than SUCCEEDED.
    EXPECT_EQ(m_graph.SinkPin()->QueryAccept(&type), GetParam().accepted ? S_OK : S_FALSE);
    const HRESULT hr = m_graph.Connect(&type);
    if (GetParam().accepted) {
        EXPECT_EQ(hr, S_OK);
        EXPECT_TRUE(IsPinConnected(m_graph.SinkPin()));
        EXPECT_TRUE(IsPinConnected(sourcePin));
        AM_MEDIA_TYPE connected = {};
        ASSERT_EQ(m_graph.SinkPin()->ConnectionMediaType(&connected), S_OK);
        // The sink must report the type as it was proposed. In the FormatTypeNull row, for
        // example, the format type has to remain GUID_NULL and not turn into FORMAT_VideoInfo.
        EXPECT_EQ(connected.subtype, type.subtype);
        EXPECT_EQ(connected.formattype, type.formattype);
        // ConnectionMediaType fills a structure of the caller's, but its format block is
        // allocated, so the block is freed here.
        FreeMediaType(connected);
    } else {
        EXPECT_EQ(hr, VFW_E_TYPE_NOT_ACCEPTED);
        // Both ends are checked, since a failed attempt must not leave one pin believing it is
        // connected.
        EXPECT_FALSE(IsPinConnected(m_graph.SinkPin()));
        EXPECT_FALSE(IsPinConnected(sourcePin));
    }
}

INSTANTIATE_TEST_SUITE_P(Types, SinkConnection, ::testing::ValuesIn(kConnectionCases),
                         [](const ::testing::TestParamInfo<ConnectionCase>& info) {
                             // Names each case after its row instead of its number, so a failure
                             // reads .../Nv12OddWidth and keeps its name when rows are added above
                             // it.
                             return std::string(info.param.name);
                         });

// Takes one sink through two rounds of states with the same name and the same events. The channel
// must open on leaving the stopped state, close on Stop, and serve again when it is opened a
// second time.
TEST_F(SinkGraphTest, GraphStatesOpenAndCloseTheChannel) {
    CMediaType type = MakeYuy2Type(32, 24);
    MakeConnected(type, Endless());
    const std::wstring name = UniqueChannelName(L"state");
    CConsumerEvents events(name, false);
    ASSERT_TRUE(events.Valid());
    ASSERT_EQ(m_graph.FileSink()->SetFileName(name.c_str(), &type), S_OK);
    // The sink is stopped, so naming the channel must not create the mapping yet; that is left to
    // the first step.
    EXPECT_FALSE(MappingExists(name));

    IMediaControl* control = m_graph.Control();
    struct Step {
        const char* name;
        // The calling convention belongs to the pointer's type: COM methods are __stdcall on
        // 32-bit x86, and a plain member pointer would not match them there.
        HRESULT (STDMETHODCALLTYPE IMediaControl::*change)();
        FILTER_STATE state;
    };
    // The first round goes through Pause to Run, the second runs straight from the stopped state
    // and then falls back to Pause. So the channel is opened by either call and also closed from
    // either state.
    const Step steps[] = {
        {"Pause", &IMediaControl::Pause, State_Paused}, {"Run", &IMediaControl::Run, State_Running},
        {"Stop", &IMediaControl::Stop, State_Stopped},  {"Run", &IMediaControl::Run, State_Running},
        {"Pause", &IMediaControl::Pause, State_Paused}, {"Stop", &IMediaControl::Stop, State_Stopped},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Success is enough here, because the graph may answer S_FALSE while some filter is still
        // changing state. The next line asks the sink alone and expects it to have finished.
        ASSERT_TRUE(SUCCEEDED((control->*step.change)()));
        EXPECT_EQ(SinkState(), step.state);
        if (step.state == State_Stopped) {
            EXPECT_FALSE(MappingExists(name)) << "Stop closes the channel";
            EXPECT_TRUE(PathExists(name)) << "the backing file stays on disk";
            continue;
        }
        // Lives for one step only. A view or handle still open would keep the named mapping alive,
        // and the check after Stop would find it although the sink had closed its own.
        CRegionView view;
        ASSERT_TRUE(view.Open(name)) << "the mapping exists while paused or running";
        // Frames are asked for in the paused state as well, so the sink must go on taking samples
        // there and not hold the stream at the first one.
        const ConsumedFrames frames = ConsumeFrames(events, view, 3, 32, 24);
        EXPECT_EQ(frames.error, "");
        ExpectIncreasing(frames.indices);
    }
}

// Turns the usual order around: the graph pauses first, with no channel named, and the name comes
// afterwards. SetFileName then has to open the channel itself, since no change of state follows
// that would do it.
TEST_F(SinkGraphTest, NamingAPausedSinkOpensTheChannel) {
    CMediaType type = MakeYuy2Type(32, 24);
    MakeConnected(type, Endless());
    ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Pause()));
    EXPECT_EQ(SinkState(), State_Paused) << "a channel that cannot open does not hinder Pause";

    const std::wstring name = UniqueChannelName(L"late");
    // Made before the name is given, because a paused sink looks for the events during
    // SetFileName.
    CConsumerEvents events(name, false);
    ASSERT_EQ(m_graph.FileSink()->SetFileName(name.c_str(), &type), S_OK);
    EXPECT_TRUE(MappingExists(name)) << "a paused sink opens the channel it is given";
    // Pausing again changes nothing.
    ASSERT_EQ(m_graph.SinkFilter()->Pause(), S_OK);
    CRegionView view;
    ASSERT_TRUE(view.Open(name));
    const ConsumedFrames frames = ConsumeFrames(events, view, 3, 32, 24);
    EXPECT_EQ(frames.error, "");
    EXPECT_EQ(frames.indices.size(), 3u);
}

// Sends 100 requests from a second thread while the graph's streaming thread delivers. Each frame
// is checked by ReadRegionFrame, so one overwritten while it is being read would show up as an
// error.
TEST_F(SinkGraphTest, ConsumerThreadReceivesExactFrames) {
    const LONG width = 320, height = 240;
    CMediaType type = MakeYuy2Type(width, height);
    MakeConnected(type, Endless());
    const std::wstring name = UniqueChannelName(L"thread");
    CConsumerEvents events(name, false);
    ASSERT_EQ(m_graph.FileSink()->SetFileName(name.c_str(), &type), S_OK);
    ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Run()));
    CRegionView view;
    ASSERT_TRUE(view.Open(name));

    ConsumedFrames frames;
    // The thread writes to frames by reference, so nothing may read it before the join. The join
    // follows directly, with no ASSERT between: leaving the test early would destroy a joinable
    // thread, which ends the process.
    std::thread consumer([&] { frames = ConsumeFrames(events, view, 100, width, height); });
    consumer.join();
    EXPECT_EQ(frames.error, "");
    EXPECT_EQ(frames.indices.size(), 100u);
    ExpectIncreasing(frames.indices);
}

// The same exchange across a process border. The consumer opens the events and the mapping by name
// and creates neither, so the events are made here and the graph runs before the process starts;
// otherwise it would find no mapping and exit with an error.
TEST_F(SinkGraphTest, ConsumerProcessReceivesExactFrames) {
    const LONG width = 320, height = 240;
    const int count = 50;
    CMediaType type = MakeYuy2Type(width, height);
    MakeConnected(type, Endless());
    const std::wstring name = UniqueChannelName(L"process");
    CConsumerEvents events(name, false);
    ASSERT_EQ(m_graph.FileSink()->SetFileName(name.c_str(), &type), S_OK);
    ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Run()));

    const std::wstring results = name + L".txt";
    // Only the program's path is quoted. The channel name and the result file go in bare, so they
    // must not contain spaces, or the consumer would count more than its five arguments and exit
    // with 2.
    const std::wstring commandLine = L"\"" + SiblingProgramPath(L"filter_frameconsumer.exe") + L"\" " + name + L" " +
                                     std::to_wstring(count) + L" " + std::to_wstring(width) + L" " +
                                     std::to_wstring(height) + L" " + results;
    CChildProcess consumer;
    ASSERT_TRUE(consumer.Start(commandLine, TestFolder().c_str()));
    DWORD exitCode = 0;
    // Longer than the 20 seconds the consumer waits for a single frame, so when one fails to come
    // the consumer can report it and exit before this limit passes.
    ASSERT_TRUE(consumer.Wait(120000, &exitCode)) << "the consumer process hung";

    std::vector<LONG> indices;
    std::string lines;
    if (FILE* in = _wfopen(results.c_str(), L"r")) {
        char line[256];
        while (std::fgets(line, sizeof(line), in)) {
            // Keeps the whole text for the message below. A line such as "error no frame 7" does
            // not parse as a number, so it adds no index but still explains a bad exit code.
            lines += line;
            long index = 0;
            if (std::sscanf(line, "%ld", &index) == 1) indices.push_back(index);
        }
        std::fclose(in);
    }
    DeleteFileW(results.c_str());
    EXPECT_EQ(exitCode, 0u) << lines;
    // Also catches a missing or empty result file, which leaves the list empty and would pass the
    // order check.
    EXPECT_EQ(indices.size(), static_cast<size_t>(count));
    ExpectIncreasing(indices);
}

// Lets a short stream run out by itself and checks that the graph hears of it once. No channel is
// named, so the sink must also take all five frames with nobody asking for them.
TEST_F(SinkGraphTest, EndOfStreamWhileRunningCompletesOnce) {
    CMediaType type = MakeYuy2Type(32, 24);
    TestSourceConfig config;
    config.frameLimit = 5;
    MakeConnected(type, config);
    // The filter's own EC_COMPLETE reaches the queue, not the graph's summary of it.
    m_graph.Events()->CancelDefaultHandling(EC_COMPLETE);

    ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Run()));
    EXPECT_TRUE(WaitForGraphEvent(m_graph.Events(), EC_COMPLETE, kFrameTimeoutMs));
    // Waiting for the source to finish makes the count below final and keeps its own end of stream
    // from overlapping the one sent by hand.
    ASSERT_TRUE(m_graph.Source()->WaitForStreamEnd(kFrameTimeoutMs));
    EXPECT_EQ(m_graph.Source()->FramesDelivered(), 5);
    // Sent directly to the pin. It must succeed, yet cause no further EC_COMPLETE.
    EXPECT_EQ(m_graph.SinkPin()->EndOfStream(), S_OK) << "a second end of stream";
    // Stop returns after the streaming thread is gone: whatever was sent is queued.
    ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Stop()));
    // The wait above has already taken the first EC_COMPLETE, so one found now would be a second.
    EXPECT_EQ(CountGraphEvents(m_graph.Events(), EC_COMPLETE), 0);
}

// Both interfaces are fetched once, before any connection, and then kept through connecting,
// disconnecting and a change of peer. Their answers must change each time, so the sink has to look
// for the upstream pin when it is called and not when the interface is handed out.
TEST_F(SinkGraphTest, PositionInterfacesReachTheUpstreamPin) {
    CMediaType type = MakeYuy2Type(32, 24);
    Make(type, TestSourceConfig());
    CInterfacePtr<IMediaSeeking> seeking;
    CInterfacePtr<IMediaPosition> position;
    ASSERT_EQ(m_graph.SinkFilter()->QueryInterface(IID_IMediaSeeking, seeking.PPV()), S_OK);
    ASSERT_EQ(m_graph.SinkFilter()->QueryInterface(IID_IMediaPosition, position.PPV()), S_OK);

    LONGLONG duration = 0;
    DWORD capabilities = 0;
    REFTIME length = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), E_NOTIMPL) << "unconnected";
    EXPECT_EQ(seeking->GetCapabilities(&capabilities), E_NOTIMPL);
    EXPECT_EQ(position->get_Duration(&length), E_NOTIMPL);

    ASSERT_EQ(m_graph.Connect(&type), S_OK);
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, kTestSourceDuration);
    EXPECT_EQ(seeking->GetCapabilities(&capabilities), S_OK);
    EXPECT_EQ(capabilities, kTestSourceCapabilities);
    // Compared as a difference, because connecting may already have caused calls; what counts is
    // that the next one arrives exactly once.
    const LONG callsBefore = m_graph.Source()->SetPositionsCalls();
    // Two different values, so that swapping the current and the stop position on the way would
    // show.
    LONGLONG current = 1000, stop = 5000;
    EXPECT_EQ(seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
              S_OK);
    EXPECT_EQ(m_graph.Source()->SetPositionsCalls(), callsBefore + 1);
    EXPECT_EQ(m_graph.Source()->CurrentPosition(), 1000);
    EXPECT_EQ(m_graph.Source()->StopPosition(), 5000);
    EXPECT_EQ(position->get_Duration(&length), E_NOTIMPL) << "the test source has no IMediaPosition";

    // Upstream of a pin that answers IMediaPosition, the calls arrive there.
    ASSERT_EQ(m_graph.Graph()->Disconnect(m_graph.SinkPin()), S_OK);
    ASSERT_EQ(m_graph.Graph()->Disconnect(m_graph.Source()->OutputPin()), S_OK);
    // This pin lives on the stack and is joined to the sink without the graph, so the sink has to
    // be disconnected before the test returns.
    CPositionPin upstream;
    ASSERT_EQ(m_graph.SinkPin()->ReceiveConnection(&upstream, &type), S_OK);
    EXPECT_EQ(position->get_Duration(&length), S_OK);
    // 42.5, like 7.25 below, has an exact binary form, so the doubles can be compared for
    // equality.
    EXPECT_EQ(length, 42.5);
    EXPECT_EQ(position->put_CurrentPosition(7.25), S_OK);
    EXPECT_EQ(upstream.m_position, 7.25);
    // A peer without the interface gives the same answer as no peer at all.
    EXPECT_EQ(seeking->GetDuration(&duration), E_NOTIMPL) << "that pin has no IMediaSeeking";
    ASSERT_EQ(m_graph.SinkPin()->Disconnect(), S_OK);
    // The count is read after Disconnect, when only the reference the pin started with may remain.
    // A higher number would mean the sink still held a pointer to an object about to leave the
    // stack.
    EXPECT_EQ(upstream.References(), 1) << "every reference the sink took is returned";
}

}  // namespace
