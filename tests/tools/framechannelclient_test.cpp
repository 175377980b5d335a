// The consumer's side against the real sink from the built module in a real
// filter graph: the channel name, the hand-over of name and format, the
// refusals and the order in which the region becomes readable.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <control.h>
#include <uuids.h>

#include <algorithm>
#include <string>

#include "comptr.h"
#include "framechannelclient.h"
#include "framefeed.h"
#include "grabtesting.h"
#include "patternsource.h"
#include "scriptedsink.h"
#include "sinkconnection.h"
#include "sinkmodule.h"
#include "testpattern.h"

namespace {

// Tests a channel client at two depths. The first fixture only loads the sink's module and checks
// naming, clean-up and refusals on filters outside any graph; the second adds a graph with an
// on-demand source, so that one known picture can be requested and compared byte by byte. Both
// describe the video with the type built here, which NameChannel turns into the client's layout.
// The full order is Create, NameChannel, ConnectSink, Run, OpenRegion, RequestFrame, a step of the
// source, then WaitFrame. Filters have to be released before the module that holds their code is
// unloaded.
CMediaType PatternType(LONG width, LONG height) {
    CPatternSettings settings;
    settings.width = width;
    settings.height = height;
    CMediaType type;
    MakePatternMediaType(settings, &type);
    return type;
}

class FrameChannelClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_EQ(m_module.Load(ModulePath().c_str()), S_OK) << m_module.LastError();
    }
    // GoogleTest calls this after the test body has returned, so filters held in a body's locals
    // are gone before Unload. Fixture members outlive it, which is why a derived fixture has to
    // release its own filters first.
    void TearDown() override {
        m_module.Unload();
        CoUninitialize();
    }

    CSinkModule m_module;
};

TEST_F(FrameChannelClientTest, TheChannelLivesInAPrivateFolderUnderANameWithoutBackslash) {
    CFrameChannelClient client;
    ASSERT_EQ(client.Create(), S_OK) << client.LastError();
    const std::wstring name = client.ChannelName();
    // The name without its extension becomes part of the event names, and Windows allows no
    // backslash within the name of a kernel object.
    EXPECT_EQ(name.find(L'\\'), std::wstring::npos);
    ASSERT_GT(name.size(), 4u);
    EXPECT_EQ(name.substr(name.size() - 4), L".tmp");
    // Drops the four characters of ".tmp" and narrows the rest one by one, which keeps the text
    // intact for ASCII. The base name thus still contains the folder's path.
    std::string ansi(name.begin(), name.end() - 4);
    EXPECT_EQ(client.BaseName(), ansi);
    const std::wstring folder = name.substr(0, name.rfind(L'/'));
    EXPECT_TRUE(PathExists(folder));
    EXPECT_NE(folder.find(L"tavrin-channel-"), std::wstring::npos);

    HANDLE start = OpenEventA(SYNCHRONIZE, FALSE, ("Ox_Start" + client.BaseName()).c_str());
    EXPECT_NE(start, nullptr);
    // A named event lives until its last handle is closed. Left open, this one would keep the name
    // alive past Close and the last check would find it.
    if (start) CloseHandle(start);

    client.Close();
    EXPECT_FALSE(PathExists(folder));
    EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, ("Ox_Start" + client.BaseName()).c_str()), nullptr);
}

TEST_F(FrameChannelClientTest, TheSinkTakesTheNameAndTheFolderGoesWithTheSink) {
    CFrameChannelClient client;
    ASSERT_EQ(client.Create(), S_OK) << client.LastError();
    CInterfacePtr<IBaseFilter> sink;
    ASSERT_EQ(m_module.CreateFilter(&sink), S_OK) << m_module.LastError();
    ASSERT_EQ(client.NameChannel(sink.Get(), PatternType(96, 64)), S_OK) << client.LastError();
    EXPECT_EQ(client.Layout().width, 96);
    // YUY2 takes two bytes a pixel: 96 * 2 = 192, already a multiple of four, so no alignment
    // bytes are added.
    EXPECT_EQ(client.Layout().rowBytes, 192);

    CInterfacePtr<IFileSinkFilter> files;
    ASSERT_EQ(sink->QueryInterface(IID_IFileSinkFilter, files.PPV()), S_OK);
    LPOLESTR current = nullptr;
    ASSERT_EQ(files->GetCurFile(&current, nullptr), S_OK);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(std::wstring(current), client.ChannelName());
    CoTaskMemFree(current);

    // Copied while the channel is open, because the path is still needed after Close to see that
    // the folder has gone.
    const std::wstring name = client.ChannelName();
    const std::wstring folder = name.substr(0, name.rfind(L'/'));
    // Both pointers count on the same filter, so it ends only when both are released. That comes
    // before Close, since Windows removes a folder only when it is empty.
    files.Release();
    sink.Release();
    client.Close();
    EXPECT_FALSE(PathExists(folder));
}

TEST_F(FrameChannelClientTest, AnyAnswerButSuccessFromSetFileNameIsAnError) {
    // The first two answers are bare Win32 codes: 123 is positive, so SUCCEEDED would take it for
    // success, and the client has to wrap it as 0x8007007B. S_FALSE is a success code too, yet
    // becomes E_UNEXPECTED, while a real failure such as E_ACCESSDENIED is passed on unchanged.
    const struct {
        HRESULT answer;
        HRESULT expected;
        const char* message;
    } cases[] = {
        {ERROR_INVALID_NAME, HRESULT_FROM_WIN32(ERROR_INVALID_NAME), "with 123 (ERROR_INVALID_NAME)"},
        {ERROR_FILENAME_EXCED_RANGE, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE),
         "with 206 (ERROR_FILENAME_EXCED_RANGE)"},
        {S_FALSE, E_UNEXPECTED, "unexpected result 1"},
        {E_ACCESSDENIED, E_ACCESSDENIED, "could not create its backing file"},
    };
    for (const auto& c : cases) {
        CFrameChannelClient client;
        ASSERT_EQ(client.Create(), S_OK) << client.LastError();
        CInterfacePtr<CScriptedSink> sink(new CScriptedSink(c.answer));
        EXPECT_EQ(client.NameChannel(sink.Get(), PatternType(96, 64)), c.expected) << c.message;
        EXPECT_NE(client.LastError().find(c.message), std::string::npos) << client.LastError();
    }
}

TEST_F(FrameChannelClientTest, AFormatWithoutVideoInfoNeverReachesTheSink) {
    CFrameChannelClient client;
    ASSERT_EQ(client.Create(), S_OK) << client.LastError();
    // This sink would answer S_OK, so the error can come only from the client's own check, and the
    // call count of 0 confirms it.
    CInterfacePtr<CScriptedSink> sink(new CScriptedSink(S_OK));
    CMediaType shortFormat = PatternType(96, 64);
    // A VIDEOINFOHEADER has 88 bytes. Cut to 60 it ends just behind biHeight, so width and height
    // are still there but the pixel format is not.
    shortFormat.ReallocFormatBuffer(60);
    EXPECT_EQ(client.NameChannel(sink.Get(), shortFormat), E_INVALIDARG);
    EXPECT_NE(client.LastError().find("too short for a VIDEOINFOHEADER"), std::string::npos)
        << client.LastError();
    EXPECT_EQ(sink->Calls(), 0);
}

// The consumer's whole order in one graph: events, name, connection, run,
// region, one frame on request.
class SinkGraphTest : public FrameChannelClientTest {
protected:
    // Leaves the channel created but unnamed and the sink unconnected, so that each test decides
    // which type is used for either step.
    void SetUp() override {
        FrameChannelClientTest::SetUp();
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   m_graph.PPV()),
                  S_OK);
        CPatternSettings settings;
        settings.width = 96;
        settings.height = 64;
        // On demand, the source waits for Step, which makes the delivered picture predictable: the
        // first step gives picture 0.
        settings.pacing = CPatternPacing::OnDemand;
        ASSERT_EQ(CPatternSource::Create(settings, &m_source, &m_pattern), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_source.Get(), L"Pattern"), S_OK);
        ASSERT_EQ(m_source->FindPin(L"Output", &m_out), S_OK);
        ASSERT_EQ(m_module.CreateFilter(&m_sink), S_OK) << m_module.LastError();
        ASSERT_EQ(m_graph->AddFilter(m_sink.Get(), L"Sink"), S_OK);
        ASSERT_EQ(m_client.Create(), S_OK) << m_client.LastError();
        m_type = PatternType(96, 64);
    }
    // Also runs when SetUp stopped halfway, hence the test of m_graph. The graph is stopped before
    // anything is released, and it holds references of its own, so the sink is gone only after
    // both m_graph and m_sink let go; the base then unloads the module.
    void TearDown() override {
        CInterfacePtr<IMediaControl> control;
        if (m_graph && SUCCEEDED(m_graph->QueryInterface(IID_IMediaControl, control.PPV()))) control->Stop();
        m_out.Release();
        m_source.Release();
        m_graph.Release();
        m_sink.Release();
        m_client.Close();
        FrameChannelClientTest::TearDown();
    }

    CInterfacePtr<IGraphBuilder> m_graph;
    CInterfacePtr<IBaseFilter> m_source;
    // Points at the same source as m_source and is not released here, so it is usable only while
    // that filter is held.
    CPatternSource* m_pattern = nullptr;
    CInterfacePtr<IPin> m_out;
    CInterfacePtr<IBaseFilter> m_sink;
    CFrameChannelClient m_client;
    CMediaType m_type;
};

TEST_F(SinkGraphTest, TheRegionIsThereOnlyOnceTheGraphRuns) {
    ASSERT_EQ(m_client.NameChannel(m_sink.Get(), m_type), S_OK) << m_client.LastError();
    ASSERT_EQ(m_client.ConnectSink(m_sink.Get(), m_out.Get()), S_OK) << m_client.LastError();
    EXPECT_EQ(m_client.OpenRegion(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(m_client.LastError().find("is missing"), std::string::npos) << m_client.LastError();

    CInterfacePtr<IMediaControl> control;
    ASSERT_EQ(m_graph->QueryInterface(IID_IMediaControl, control.PPV()), S_OK);
    // Run may return S_FALSE while the graph is still changing state, so any success code counts.
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ASSERT_EQ(m_client.OpenRegion(), S_OK) << m_client.LastError();
    // The sink sizes the region for one sample and its header.
    EXPECT_GE(m_client.Reader().RegionSize(), 12u + 96 * 64 * 2);

    // The request is made before the step, so that the single sample finds it pending; no second
    // sample would follow to answer a late one.
    ASSERT_EQ(m_client.RequestFrame(), S_OK);
    m_pattern->Step();
    CVideoFrame frame;
    ASSERT_EQ(m_client.WaitFrame(5000, nullptr, frame), S_OK) << m_client.LastError();
    EXPECT_EQ(frame.header.width, 96);
    EXPECT_EQ(frame.header.height, 64);
    EXPECT_EQ(frame.header.dataLength, 96 * 64 * 2);
    std::vector<BYTE> expected(96 * 64 * 2);
    DrawTestPattern(0, 96, 64, 192, expected.data());
    // Stops the test on a different size, since the comparison below reads as many bytes as
    // expected holds.
    ASSERT_EQ(frame.Bytes(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame.pixels));
}

TEST_F(SinkGraphTest, ARefusedTypeIsNamedInTheMessage) {
    // As the AVI splitter proposes uncompressed video: variable-size samples.
    CMediaType variable = m_type;
    variable.SetVariableSize();
    // The channel is named with the unaltered type, so the refusal below comes from the offered
    // type alone.
    ASSERT_EQ(m_client.NameChannel(m_sink.Get(), m_type), S_OK) << m_client.LastError();
    std::string error;
    EXPECT_TRUE(FAILED(ConnectToSink(m_graph.Get(), m_out.Get(), m_sink.Get(), variable, error)));
    EXPECT_NE(error.find("the sink refused the media type it was offered: video YUY2 96x64 (16 bits), "
                         "variable-size samples"),
              std::string::npos)
        << error;
}

}  // namespace
