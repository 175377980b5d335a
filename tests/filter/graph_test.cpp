// The sink in a real filter graph of the runtime, behind the test source:
// connection, the channel following the graph's state, consumers in another
// thread and in another process, end of stream, and the position pass-through.

#include <gtest/gtest.h>

#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <evcode.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "childprocess.h"
#include "graphevents.h"
#include "positionpin.h"
#include "regionframe.h"
#include "sinkgraph.h"
#include "sinktestutil.h"
#include "videotype.h"

namespace {

const DWORD kFrameTimeoutMs = 20000;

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

void ExpectIncreasing(const std::vector<LONG>& indices) {
    for (size_t i = 1; i < indices.size(); ++i)
        EXPECT_LT(indices[i - 1], indices[i]) << "frame " << i << " is not a later frame";
}

class SinkGraphTest : public ::testing::Test {
protected:
    void Make(const CMediaType& type, const TestSourceConfig& config) {
        ASSERT_EQ(m_graph.Build(type, config), S_OK);
    }
    void MakeConnected(const CMediaType& type, const TestSourceConfig& config) {
        Make(type, config);
        ASSERT_EQ(m_graph.Connect(&type), S_OK);
    }
    FILTER_STATE SinkState() {
        FILTER_STATE state = State_Stopped;
        EXPECT_EQ(m_graph.SinkFilter()->GetState(0, &state), S_OK);
        return state;
    }

    CSinkGraph m_graph;
};

// A connected type, and the format named before, each made from 20 x 20 YUY2.
struct ConnectionCase {
    const char* name;
    void (*change)(CMediaType& mt);
    void (*named)(CMediaType& mt);  // null: no format named
    bool accepted;
};

VIDEOINFOHEADER& FormatOf(CMediaType& mt) { return *reinterpret_cast<VIDEOINFOHEADER*>(mt.Format()); }

void Unchanged(CMediaType&) {}

const ConnectionCase kConnectionCases[] = {
    {"Yuy2_20x20", Unchanged, nullptr, true},
    {"FormatTypeNull", [](CMediaType& mt) { mt.SetFormatType(&GUID_NULL); }, nullptr, true},
    {"FormatTypeVideoInfo2", [](CMediaType& mt) { mt.SetFormatType(&FORMAT_VideoInfo2); }, nullptr, true},
    {"Rgb24", [](CMediaType& mt) { mt.SetSubtype(&MEDIASUBTYPE_RGB24); }, nullptr, false},
    {"Uyvy", [](CMediaType& mt) { mt.SetSubtype(&MEDIASUBTYPE_UYVY); }, nullptr, false},
    {"VariableSizeSamples", [](CMediaType& mt) { mt.SetVariableSize(); }, nullptr, false},
    {"FormatBlockOf60Bytes", [](CMediaType& mt) { mt.cbFormat = 60; }, nullptr, false},
    {"NoFormatBlock", [](CMediaType& mt) { mt.ResetFormatBuffer(); }, nullptr, false},
    {"Width19", [](CMediaType& mt) { FormatOf(mt).bmiHeader.biWidth = 19; }, nullptr, false},
    {"HeightMinus480", [](CMediaType& mt) { FormatOf(mt).bmiHeader.biHeight = -480; }, nullptr, false},
    {"AudioMajorType", [](CMediaType& mt) { mt.SetType(&MEDIATYPE_Audio); }, nullptr, false},
    // The named format's rows decide: the same row bytes, no more rows.
    {"NamedTheSamePicture", Unchanged, Unchanged, true},
    {"NamedAWiderPicture", Unchanged, [](CMediaType& mt) { FormatOf(mt).bmiHeader.biWidth = 24; }, false},
    {"NamedANarrowerPicture", [](CMediaType& mt) { FormatOf(mt).bmiHeader.biWidth = 40; }, Unchanged, false},
    {"NamedAnOddWidthPaddedToTheSameRows", [](CMediaType& mt) { FormatOf(mt).bmiHeader.biWidth = 22; },
     [](CMediaType& mt) { FormatOf(mt).bmiHeader.biWidth = 21; }, false},
    {"NamedRowsOf24BitPixels", Unchanged, [](CMediaType& mt) { FormatOf(mt).bmiHeader.biBitCount = 24; }, false},
    {"NamedFewerRows", Unchanged, [](CMediaType& mt) { FormatOf(mt).bmiHeader.biHeight = 19; }, false},
    {"NamedMoreRowsCutsTheFrame", Unchanged, [](CMediaType& mt) { FormatOf(mt).bmiHeader.biHeight = 40; }, true},
    {"NamedTopDownOfTheSameSize", Unchanged, [](CMediaType& mt) { FormatOf(mt).bmiHeader.biHeight = -20; }, true},
    {"NamedACropOfTheSameWidth", Unchanged, [](CMediaType& mt) { FormatOf(mt).rcTarget = RECT{2, 2, 18, 18}; },
     true},
    {"NamedFormatWithoutRows", Unchanged, [](CMediaType& mt) { ZeroMemory(mt.Format(), mt.FormatLength()); },
     true},
};

class SinkConnection : public SinkGraphTest, public ::testing::WithParamInterface<ConnectionCase> {};

TEST_P(SinkConnection, AcceptsFixedSizeYuy2OfAtLeast20x20InTheNamedRows) {
    CMediaType type = MakeYuy2Type(20, 20);
    GetParam().change(type);
    Make(type, TestSourceConfig());
    IPin* sourcePin = m_graph.Source()->OutputPin();

    if (GetParam().named) {
        CMediaType named = MakeYuy2Type(20, 20);
        GetParam().named(named);
        const std::wstring name = UniqueChannelName(L"accept");
        // Named while connected, the same rule decides, and a refusal changes nothing.
        ASSERT_EQ(m_graph.Connect(&type), S_OK);
        EXPECT_EQ(m_graph.FileSink()->SetFileName(name.c_str(), &named),
                  GetParam().accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED);
        EXPECT_EQ(PathExists(name), GetParam().accepted);
        ASSERT_EQ(m_graph.Graph()->Disconnect(m_graph.SinkPin()), S_OK);
        ASSERT_EQ(m_graph.Graph()->Disconnect(sourcePin), S_OK);
        ASSERT_EQ(m_graph.FileSink()->SetFileName(name.c_str(), &named), S_OK) << "unconnected";
    }

    EXPECT_EQ(m_graph.SinkPin()->QueryAccept(&type), GetParam().accepted ? S_OK : S_FALSE);
    const HRESULT hr = m_graph.Connect(&type);
    if (GetParam().accepted) {
        EXPECT_EQ(hr, S_OK);
        EXPECT_TRUE(IsPinConnected(m_graph.SinkPin()));
        EXPECT_TRUE(IsPinConnected(sourcePin));
        AM_MEDIA_TYPE connected = {};
        ASSERT_EQ(m_graph.SinkPin()->ConnectionMediaType(&connected), S_OK);
        EXPECT_EQ(connected.subtype, MEDIASUBTYPE_YUY2);
        EXPECT_EQ(connected.formattype, type.formattype);
        FreeMediaType(connected);
    } else {
        EXPECT_EQ(hr, VFW_E_TYPE_NOT_ACCEPTED);
        EXPECT_FALSE(IsPinConnected(m_graph.SinkPin()));
        EXPECT_FALSE(IsPinConnected(sourcePin));
    }
}

INSTANTIATE_TEST_SUITE_P(Types, SinkConnection, ::testing::ValuesIn(kConnectionCases),
                         [](const ::testing::TestParamInfo<ConnectionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SinkGraphTest, GraphStatesOpenAndCloseTheChannel) {
    CMediaType type = MakeYuy2Type(32, 24);
    MakeConnected(type, Endless());
    const std::wstring name = UniqueChannelName(L"state");
    CConsumerEvents events(name, false);
    ASSERT_TRUE(events.Valid());
    ASSERT_EQ(m_graph.FileSink()->SetFileName(name.c_str(), &type), S_OK);
    EXPECT_FALSE(MappingExists(name));

    IMediaControl* control = m_graph.Control();
    struct Step {
        const char* name;
        HRESULT (STDMETHODCALLTYPE IMediaControl::*change)();
        FILTER_STATE state;
    };
    const Step steps[] = {
        {"Pause", &IMediaControl::Pause, State_Paused}, {"Run", &IMediaControl::Run, State_Running},
        {"Stop", &IMediaControl::Stop, State_Stopped},  {"Run", &IMediaControl::Run, State_Running},
        {"Pause", &IMediaControl::Pause, State_Paused}, {"Stop", &IMediaControl::Stop, State_Stopped},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(SUCCEEDED((control->*step.change)()));
        EXPECT_EQ(SinkState(), step.state);
        if (step.state == State_Stopped) {
            EXPECT_FALSE(MappingExists(name)) << "Stop closes the channel";
            EXPECT_TRUE(PathExists(name)) << "the backing file stays on disk";
            continue;
        }
        CRegionView view;
        ASSERT_TRUE(view.Open(name)) << "the mapping exists while paused or running";
        const ConsumedFrames frames = ConsumeFrames(events, view, 3, 32, 24);
        EXPECT_EQ(frames.error, "");
        ExpectIncreasing(frames.indices);
    }
}

TEST_F(SinkGraphTest, NamingAPausedSinkOpensTheChannel) {
    CMediaType type = MakeYuy2Type(32, 24);
    MakeConnected(type, Endless());
    ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Pause()));
    EXPECT_EQ(SinkState(), State_Paused) << "a channel that cannot open does not hinder Pause";

    const std::wstring name = UniqueChannelName(L"late");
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
    std::thread consumer([&] { frames = ConsumeFrames(events, view, 100, width, height); });
    consumer.join();
    EXPECT_EQ(frames.error, "");
    EXPECT_EQ(frames.indices.size(), 100u);
    ExpectIncreasing(frames.indices);
}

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
    const std::wstring commandLine = L"\"" + SiblingProgramPath(L"filter_frameconsumer.exe") + L"\" " + name + L" " +
                                     std::to_wstring(count) + L" " + std::to_wstring(width) + L" " +
                                     std::to_wstring(height) + L" " + results;
    CChildProcess consumer;
    ASSERT_TRUE(consumer.Start(commandLine, TestFolder().c_str()));
    DWORD exitCode = 0;
    ASSERT_TRUE(consumer.Wait(120000, &exitCode)) << "the consumer process hung";

    std::vector<LONG> indices;
    std::string lines;
    if (FILE* in = _wfopen(results.c_str(), L"r")) {
        char line[256];
        while (std::fgets(line, sizeof(line), in)) {
            lines += line;
            long index = 0;
            if (std::sscanf(line, "%ld", &index) == 1) indices.push_back(index);
        }
        std::fclose(in);
    }
    DeleteFileW(results.c_str());
    EXPECT_EQ(exitCode, 0u) << lines;
    EXPECT_EQ(indices.size(), static_cast<size_t>(count));
    ExpectIncreasing(indices);
}

TEST_F(SinkGraphTest, EndOfStreamWhileRunningCompletesOnce) {
    CMediaType type = MakeYuy2Type(32, 24);
    TestSourceConfig config;
    config.frameLimit = 5;
    MakeConnected(type, config);
    // The filter's own EC_COMPLETE reaches the queue, not the graph's summary of it.
    m_graph.Events()->CancelDefaultHandling(EC_COMPLETE);

    ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Run()));
    EXPECT_TRUE(WaitForGraphEvent(m_graph.Events(), EC_COMPLETE, kFrameTimeoutMs));
    ASSERT_TRUE(m_graph.Source()->WaitForStreamEnd(kFrameTimeoutMs));
    EXPECT_EQ(m_graph.Source()->FramesDelivered(), 5);
    EXPECT_EQ(m_graph.SinkPin()->EndOfStream(), S_OK) << "a second end of stream";
    // Stop returns after the streaming thread is gone: whatever was sent is queued.
    ASSERT_TRUE(SUCCEEDED(m_graph.Control()->Stop()));
    EXPECT_EQ(CountGraphEvents(m_graph.Events(), EC_COMPLETE), 0);
}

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
    const LONG callsBefore = m_graph.Source()->SetPositionsCalls();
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
    CPositionPin upstream;
    ASSERT_EQ(m_graph.SinkPin()->ReceiveConnection(&upstream, &type), S_OK);
    EXPECT_EQ(position->get_Duration(&length), S_OK);
    EXPECT_EQ(length, 42.5);
    EXPECT_EQ(position->put_CurrentPosition(7.25), S_OK);
    EXPECT_EQ(upstream.m_position, 7.25);
    EXPECT_EQ(seeking->GetDuration(&duration), E_NOTIMPL) << "that pin has no IMediaSeeking";
    ASSERT_EQ(m_graph.SinkPin()->Disconnect(), S_OK);
    EXPECT_EQ(upstream.References(), 1) << "every reference the sink took is returned";
}

}  // namespace
