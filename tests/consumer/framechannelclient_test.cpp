// The consumer's side against the real sink from the built module in a real
// filter graph: the channel name and its encodings, the hand-over of name and
// format, the refusals, the order in which the region becomes readable, and
// a new mapping when the format changes.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <control.h>
#include <uuids.h>
#include <vfwmsgs.h>
#include <aclapi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ansitext.h"
#include "channelnames.h"
#include "comptr.h"
#include "errortext.h"
#include "framechannelclient.h"
#include "framefeed.h"
#include "grabbedframes.h"
#include "grabruns.h"
#include "patternsource.h"
#include "scopedhandle.h"
#include "scriptedsink.h"
#include "sinkconnection.h"
#include "sinkmodule.h"
#include "tempfolders.h"
#include "testpattern.h"
#include "testsource.h"
#include "videotype.h"

namespace {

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
        ASSERT_EQ(m_module.Load(ModulePath().c_str()), S_OK) << Error();
    }
    void TearDown() override {
        m_module.Unload();
        CoUninitialize();
    }

    std::string Error() const { return m_error.Text(); }
    bool ErrorHolds(const std::string& words) const { return Error().find(words) != std::string::npos; }

    CChannelError m_error;
    CSinkModule m_module{m_error};
};

TEST_F(FrameChannelClientTest, TheChannelLivesInAPrivateFolderUnderANameWithoutBackslash) {
    CFrameChannelClient client(m_error);
    ASSERT_EQ(client.Create(), S_OK) << Error();
    const std::wstring name = client.ChannelName();
    EXPECT_EQ(name.find(L'\\'), std::wstring::npos);
    ASSERT_GT(name.size(), 4u);
    EXPECT_EQ(name.substr(name.size() - 4), L".tmp");
    EXPECT_EQ(client.BaseName(), NarrowText(name.substr(0, name.size() - 4).c_str()));
    const std::wstring folder = name.substr(0, name.rfind(L'/'));
    EXPECT_TRUE(PathExists(folder));
    EXPECT_NE(folder.find(L"tavrin-channel-"), std::wstring::npos);

    {
        CKernelHandle start;
        start.Reset(OpenEventA(SYNCHRONIZE, FALSE, ("Ox_Start" + client.BaseName()).c_str()));
        EXPECT_TRUE(start.IsOpen());
    }

    client.Close();
    EXPECT_FALSE(PathExists(folder));
    CKernelHandle gone;
    gone.Reset(OpenEventA(SYNCHRONIZE, FALSE, ("Ox_Start" + client.BaseName()).c_str()));
    EXPECT_FALSE(gone.IsOpen());
}

TEST_F(FrameChannelClientTest, TheSinkTakesTheNameAndTheFolderGoesWithTheSink) {
    CFrameChannelClient client(m_error);
    ASSERT_EQ(client.Create(), S_OK) << Error();
    CInterfacePtr<IBaseFilter> sink;
    ASSERT_EQ(m_module.CreateFilter(&sink), S_OK) << Error();
    ASSERT_EQ(client.NameChannel(sink.Get(), PatternType(96, 64)), S_OK) << Error();
    EXPECT_EQ(client.Layout().width, 96);
    EXPECT_EQ(client.Layout().rowBytes, 192);

    CInterfacePtr<IFileSinkFilter> files;
    ASSERT_EQ(sink->QueryInterface(IID_IFileSinkFilter, files.PPV()), S_OK);
    LPOLESTR current = nullptr;
    ASSERT_EQ(files->GetCurFile(&current, nullptr), S_OK);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(std::wstring(current), client.ChannelName());
    CoTaskMemFree(current);

    const std::wstring name = client.ChannelName();
    const std::wstring folder = name.substr(0, name.rfind(L'/'));
    files.Release();
    sink.Release();
    client.Close();
    EXPECT_FALSE(PathExists(folder));
}

TEST_F(FrameChannelClientTest, AnyAnswerButSuccessFromSetFileNameIsAnError) {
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
        {HRESULT_FROM_WIN32(ERROR_BUSY), HRESULT_FROM_WIN32(ERROR_BUSY),
         "another sink holds this channel (ERROR_BUSY)"},
        {VFW_E_TYPE_NOT_ACCEPTED, VFW_E_TYPE_NOT_ACCEPTED,
         "connected with a type of another row layout (VFW_E_TYPE_NOT_ACCEPTED)"},
        {HRESULT_FROM_WIN32(ERROR_USER_MAPPED_FILE), HRESULT_FROM_WIN32(ERROR_USER_MAPPED_FILE),
         "still mapped (ERROR_USER_MAPPED_FILE)"},
        {E_INVALIDARG, E_INVALIDARG, "refused the video format"},
    };
    for (const auto& c : cases) {
        CFrameChannelClient client(m_error);
        ASSERT_EQ(client.Create(), S_OK) << Error();
        CInterfacePtr<CScriptedSink> sink(new CScriptedSink(c.answer));
        EXPECT_EQ(client.NameChannel(sink.Get(), PatternType(96, 64)), c.expected) << c.message;
        EXPECT_TRUE(ErrorHolds(c.message)) << Error();
    }
}

TEST_F(FrameChannelClientTest, AFormatWithoutVideoInfoNeverReachesTheSink) {
    CFrameChannelClient client(m_error);
    ASSERT_EQ(client.Create(), S_OK) << Error();
    CInterfacePtr<CScriptedSink> sink(new CScriptedSink(S_OK));
    CMediaType shortFormat = PatternType(96, 64);
    shortFormat.ReallocFormatBuffer(60);
    EXPECT_EQ(client.NameChannel(sink.Get(), shortFormat), E_INVALIDARG);
    EXPECT_TRUE(ErrorHolds("too short for a VIDEOINFOHEADER")) << Error();
    EXPECT_EQ(sink->Calls(), 0);
}

// A temp folder whose name holds a character of the ANSI code page beyond
// ASCII, "José", inside the test's own folder.
class NonAsciiTempTest : public FrameChannelClientTest {
protected:
    void SetUp() override {
        FrameChannelClientTest::SetUp();
        BOOL lossy = FALSE;
        char ansi[8];
        if (GetACP() != CP_UTF8 && (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, L"\u00e9", 1,
                                                        ansi, sizeof(ansi), nullptr, &lossy) != 1 ||
                                    lossy)) {
            GTEST_SKIP() << "the ANSI code page " << GetACP() << " has no single-byte e acute";
        }
        m_nonAscii = m_folder.Child(L"Jos\u00e9");
        ASSERT_TRUE(CreateDirectoryW(m_nonAscii.c_str(), nullptr));
        m_temp.reset(new CScopedTempFolder(m_nonAscii));
    }
    void TearDown() override {
        m_temp.reset();
        FrameChannelClientTest::TearDown();
    }

    CTestFolder m_folder{kToolsTestFolder};
    std::wstring m_nonAscii;
    std::unique_ptr<CScopedTempFolder> m_temp;
};

TEST_F(NonAsciiTempTest, TheBaseNameIsUtf8AndNamesTheObjectsInTheAnsiCodePage) {
    CFrameChannelClient client(m_error);
    ASSERT_EQ(client.Create(), S_OK) << Error();
    const std::string base = client.BaseName();
    EXPECT_NE(base.find("/Jos\xC3\xA9/"), std::string::npos) << base;
    // The sink's own rule, from the channel name, names the events.
    CAnsiString ansi;
    ASSERT_EQ(ChannelBaseName(client.ChannelName().c_str(), &ansi), S_OK);
    {
        CKernelHandle start;
        start.Reset(OpenEventA(SYNCHRONIZE, FALSE, MakeStartEventName(ansi.Data()).Data()));
        EXPECT_TRUE(start.IsOpen());
    }

    CChannelError otherError;
    CFrameChannelClient other(otherError);
    EXPECT_EQ(other.Attach(base, client.Layout()), S_OK) << otherError.Text();
    CFrameChannelClient lost(otherError);
    EXPECT_NE(lost.Attach(base + "-none", client.Layout()), S_OK);
    EXPECT_NE(std::string(otherError.Text()).find("Ox_Start" + base + "-none"), std::string::npos)
        << otherError.Text();
}

TEST_F(NonAsciiTempTest, AReaderProcessFindsTheChannel) {
    const std::wstring out = m_folder.Child(L"frames");
    const CRunResult run = RunGrab(
        {L"--fps", L"0", L"--size", L"96x64", L"--frames", L"3", L"--reader-process", L"--out", out});
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("reader process"), std::string::npos) << run.output;
    EXPECT_EQ(LoadGrabbedFrames(out).size(), 3u);
}

// Temp folders whose path the ANSI code page lacks characters of, as a user
// with a Chinese name has on a Western system, inside the test's own folder.
class TempBeyondAnsiTest : public FrameChannelClientTest {
protected:
    void SetUp() override {
        FrameChannelClientTest::SetUp();
        m_beyond = m_folder.Child(kBeyondAnsiName);
        if (AnsiCarries(m_beyond)) GTEST_SKIP() << "the ANSI code page " << GetACP() << " carries the name";
        ASSERT_TRUE(CreateDirectoryW(m_beyond.c_str(), nullptr));
    }

    // A folder below m_beyond whose short form is too long for a channel's
    // path in it as well; empty when it cannot be made.
    std::wstring MakeDeepFolder() const {
        std::wstring deep = m_beyond;
        for (int i = 0; ShortPathOf(deep).size() < 210; ++i) {
            // Names that are their own short form.
            deep += L"\\deep" + std::to_wstring(1000 + i);
            if (deep.size() >= MAX_PATH - 2 || !CreateDirectoryW(deep.c_str(), nullptr)) return std::wstring();
        }
        return deep;
    }

    CTestFolder m_folder{kToolsTestFolder};
    std::wstring m_beyond;
};

std::wstring Slashed(std::wstring path) {
    for (wchar_t& c : path) {
        if (c == L'\\') c = L'/';
    }
    return path;
}

// Whether only this user's account (and the system's, which the runtime
// adds) is granted anything on the folder at path.
bool IsTheUsersAlone(const std::wstring& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    CKernelHandle token;
    BYTE user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
    DWORD size = 0;
    bool alone = dacl && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()) &&
                 GetTokenInformation(token.Get(), TokenUser, user, sizeof user, &size);
    BYTE system[SECURITY_MAX_SID_SIZE];
    DWORD systemSize = sizeof system;
    alone = alone && CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &systemSize);
    for (DWORD i = 0; alone && i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        alone = GetAce(dacl, i, reinterpret_cast<void**>(&ace)) != FALSE;
        if (!alone || ace->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        PSID sid = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        alone = EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user)->User.Sid) || EqualSid(sid, system);
    }
    LocalFree(descriptor);
    return alone;
}

// The library finds a folder for the channel by itself, whose path the code
// page carries; the sink takes the name, and tavrin-grab, which inherits TMP
// and TEMP, grabs through such a channel.
TEST_F(TempBeyondAnsiTest, TheChannelFindsAFolderThatTheCodePageCarriesAndFramesComeThrough) {
    const std::wstring deep = MakeDeepFolder();
    ASSERT_FALSE(deep.empty()) << "cannot make a folder whose short form is long";
    const struct {
        const char* what;
        std::wstring temp;
        std::wstring base;  // where the channel's folder goes
        bool shared;        // every user may make folders there
    } cases[] = {
        {"in the temp folder's short form", m_beyond, ShortPathOf(m_beyond), false},
        {"in the Windows temp folder, where the short form is too long as well", deep, SystemTempFolder(), true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.base.empty()) << "the volume gives the temp folder no short form";
        CScopedTempFolder temp(c.temp);
        CFrameChannelClient client(m_error);
        ASSERT_EQ(client.Create(), S_OK) << Error();
        const std::wstring name = client.ChannelName();
        EXPECT_TRUE(AnsiCarries(name)) << NarrowText(name.c_str());
        const std::wstring base = Slashed(c.base) + L"/";
        EXPECT_EQ(CompareStringOrdinal(name.c_str(), static_cast<int>(std::min(name.size(), base.size())),
                                       base.c_str(), static_cast<int>(base.size()), TRUE),
                  CSTR_EQUAL)
            << NarrowText(name.c_str());
        const std::wstring folder = name.substr(0, name.rfind(L'/'));
        EXPECT_EQ(IsTheUsersAlone(folder), c.shared) << NarrowText(folder.c_str());

        CInterfacePtr<IBaseFilter> sink;
        ASSERT_EQ(m_module.CreateFilter(&sink), S_OK) << Error();
        ASSERT_EQ(client.NameChannel(sink.Get(), PatternType(96, 64)), S_OK) << Error();
        EXPECT_TRUE(PathExists(name)) << "the sink made no backing file";
        sink.Release();
        client.Close();
        EXPECT_FALSE(PathExists(folder));

        const std::wstring out = m_beyond + L"\\frames-" + std::to_wstring(++round);
        const CRunResult run = RunGrab({L"--fps", L"0", L"--size", L"96x64", L"--frames", L"3", L"--out", out});
        ASSERT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_EQ(LoadGrabbedFrames(out).size(), 3u);
        EXPECT_TRUE(ChannelFoldersIn(c.base, run.processId).empty()) << "the run left its channel's folder";
    }
}

// A base name that the code page cannot carry is refused by name: the
// objects of its look-alike, which exist, are not taken for the channel's.
TEST_F(TempBeyondAnsiTest, ABaseNameThatTheCodePageLacksIsRefusedAndNoLookAlikeIsOpened) {
    const std::wstring wide = Slashed(m_beyond) + L"/frame";
    char lookAlike[MAX_PATH * 2];
    ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, lookAlike, sizeof lookAlike, nullptr, nullptr), 0);
    CKernelHandle start, ready;
    start.Reset(CreateEventA(nullptr, FALSE, FALSE, (std::string("Ox_Start") + lookAlike).c_str()));
    ready.Reset(CreateEventA(nullptr, FALSE, FALSE, (std::string("Ox_Ready") + lookAlike).c_str()));
    ASSERT_TRUE(start.IsOpen() && ready.IsOpen()) << DescribeWin32Error(GetLastError());

    CFrameChannelClient reader(m_error);
    FrameGeometry layout = {};
    layout.width = 96;
    layout.height = 64;
    layout.rowBytes = 192;
    EXPECT_EQ(reader.Attach(NarrowText(wide.c_str()), layout), HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_TRUE(ErrorHolds("has characters that the ANSI code page (" + std::to_string(GetACP()) + ") lacks"))
        << Error();
}

// The consumer's whole order in one graph: events, name, connection, run,
// region, one frame on request.
class SinkGraphTest : public FrameChannelClientTest {
protected:
    void SetUp() override {
        FrameChannelClientTest::SetUp();
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   m_graph.PPV()),
                  S_OK);
        CPatternSettings settings;
        settings.width = 96;
        settings.height = 64;
        settings.pacing = CPatternPacing::OnDemand;
        ASSERT_EQ(CPatternSource::Create(settings, &m_source, &m_pattern), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_source.Get(), L"Pattern"), S_OK);
        ASSERT_EQ(m_source->FindPin(L"Output", &m_out), S_OK);
        ASSERT_EQ(m_module.CreateFilter(&m_sink), S_OK) << Error();
        ASSERT_EQ(m_graph->AddFilter(m_sink.Get(), L"Sink"), S_OK);
        ASSERT_EQ(m_client.Create(), S_OK) << Error();
        m_type = PatternType(96, 64);
    }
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
    CPatternSource* m_pattern = nullptr;
    CInterfacePtr<IPin> m_out;
    CInterfacePtr<IBaseFilter> m_sink;
    CFrameChannelClient m_client{m_error};
    CMediaType m_type;
};

TEST_F(SinkGraphTest, TheRegionIsThereOnlyOnceTheGraphRuns) {
    ASSERT_EQ(m_client.NameChannel(m_sink.Get(), m_type), S_OK) << Error();
    ASSERT_EQ(m_client.ConnectSink(m_sink.Get(), m_out.Get()), S_OK) << Error();
    EXPECT_EQ(m_client.OpenRegion(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(ErrorHolds("is missing")) << Error();

    CInterfacePtr<IMediaControl> control;
    ASSERT_EQ(m_graph->QueryInterface(IID_IMediaControl, control.PPV()), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ASSERT_EQ(m_client.OpenRegion(), S_OK) << Error();
    // The sink sizes the region for one sample and its header.
    EXPECT_GE(m_client.Reader().RegionSize(), 12u + 96 * 64 * 2);

    ASSERT_EQ(m_client.RequestFrame(), S_OK);
    m_pattern->Step();
    CVideoFrame frame;
    ASSERT_EQ(m_client.WaitFrame(5000, nullptr, frame), S_OK) << Error();
    EXPECT_EQ(frame.header.width, 96);
    EXPECT_EQ(frame.header.height, 64);
    EXPECT_EQ(frame.header.dataLength, 96 * 64 * 2);
    std::vector<BYTE> expected(96 * 64 * 2);
    DrawTestPattern(0, 96, 64, 192, expected.data());
    ASSERT_EQ(frame.Bytes(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame.pixels));
}

// One frame on request from the running graph, checked against the pattern
// frame number of width x height.
void ExpectPatternFrame(CFrameChannelClient& client, CPatternSource* pattern, unsigned long number,
                        LONG width, LONG height, const CChannelError& error) {
    ASSERT_EQ(client.RequestFrame(), S_OK) << error.Text();
    pattern->Step();
    CVideoFrame frame;
    ASSERT_EQ(client.WaitFrame(5000, nullptr, frame), S_OK) << error.Text();
    EXPECT_EQ(frame.header.width, width);
    EXPECT_EQ(frame.header.height, height);
    EXPECT_FALSE(frame.cut);
    std::vector<BYTE> expected(static_cast<size_t>(width) * 2 * height);
    DrawTestPattern(number, width, height, width * 2, expected.data());
    ASSERT_EQ(frame.Bytes(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame.pixels));
}

TEST_F(SinkGraphTest, AFormatOfAnotherLayoutIsReadFromANewMapping) {
    CInterfacePtr<IMediaControl> control;
    ASSERT_EQ(m_graph->QueryInterface(IID_IMediaControl, control.PPV()), S_OK);
    ASSERT_EQ(m_client.NameChannel(m_sink.Get(), m_type), S_OK) << Error();
    ASSERT_EQ(m_client.ConnectSink(m_sink.Get(), m_out.Get()), S_OK) << Error();
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ASSERT_EQ(m_client.OpenRegion(), S_OK) << Error();
    ExpectPatternFrame(m_client, m_pattern, 0, 96, 64, m_error);
    // The same layout again keeps the view.
    ASSERT_EQ(m_client.NameChannel(m_sink.Get(), m_type), S_OK) << Error();
    EXPECT_TRUE(m_client.Reader().RegionOpen());
    // Larger samples of the same layout want a larger region, named while the
    // graph runs.
    CMediaType larger = m_type;
    larger.SetSampleSize(4 * 96 * 64 * 2);
    ASSERT_EQ(m_client.NameChannel(m_sink.Get(), larger), S_OK) << Error();
    EXPECT_FALSE(m_client.Reader().RegionOpen());
    ASSERT_EQ(m_client.OpenRegion(), S_OK) << Error();
    EXPECT_GE(m_client.Reader().RegionSize(), 4u * 96 * 64 * 2 + 16);
    ExpectPatternFrame(m_client, m_pattern, 1, 96, 64, m_error);

    // A larger picture from another source: naming it lets the old section go.
    ASSERT_TRUE(SUCCEEDED(control->Stop()));
    CInterfacePtr<IPin> in;
    ASSERT_EQ(m_sink->FindPin(L"Input", &in), S_OK);
    ASSERT_EQ(m_graph->Disconnect(m_out.Get()), S_OK);
    ASSERT_EQ(m_graph->Disconnect(in.Get()), S_OK);
    ASSERT_EQ(m_client.NameChannel(m_sink.Get(), PatternType(192, 128)), S_OK) << Error();
    EXPECT_FALSE(m_client.Reader().RegionOpen());

    CPatternSettings settings;
    settings.width = 192;
    settings.height = 128;
    settings.pacing = CPatternPacing::OnDemand;
    CInterfacePtr<IBaseFilter> wider;
    CPatternSource* pattern = nullptr;
    ASSERT_EQ(CPatternSource::Create(settings, &wider, &pattern), S_OK);
    ASSERT_EQ(m_graph->AddFilter(wider.Get(), L"Wider pattern"), S_OK);
    CInterfacePtr<IPin> out;
    ASSERT_EQ(wider->FindPin(L"Output", &out), S_OK);
    ASSERT_EQ(m_client.ConnectSink(m_sink.Get(), out.Get()), S_OK) << Error();
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ASSERT_EQ(m_client.OpenRegion(), S_OK) << Error();
    EXPECT_GE(m_client.Reader().RegionSize(), 12u + 192 * 128 * 2);
    ExpectPatternFrame(m_client, pattern, 0, 192, 128, m_error);
    control->Stop();
}

// A source without YUY2 of the channel's picture: the client takes the first
// type it proposes that the sink converts, made fixed-size.
TEST_F(SinkGraphTest, ASourceWithoutYuy2IsConnectedWithATypeTheSinkConverts) {
    struct Proposed {
        const char* what;
        const GUID* subtype;
        LONG width;
        const GUID* connected;  // null: the connection fails
    };
    const Proposed cases[] = {
        {"NV12 of the named picture", &MEDIASUBTYPE_NV12, 96, &MEDIASUBTYPE_NV12},
        {"RGB32 of the named picture", &MEDIASUBTYPE_RGB32, 96, &MEDIASUBTYPE_RGB32},
        {"NV12 of another width", &MEDIASUBTYPE_NV12, 64, nullptr},
    };
    ASSERT_EQ(m_client.NameChannel(m_sink.Get(), m_type), S_OK) << Error();
    CInterfacePtr<IPin> in;
    ASSERT_EQ(m_sink->FindPin(L"Input", &in), S_OK);
    for (const Proposed& c : cases) {
        SCOPED_TRACE(c.what);
        // Proposed as the runtime's parsers propose raw video: variable-size.
        CMediaType type = MakeVideoType(*c.subtype, c.width, 64, FORMAT_VideoInfo);
        type.SetVariableSize();
        CTestSource* source = nullptr;
        ASSERT_EQ(CTestSource::Create(type, TestSourceConfig(), &source), S_OK);
        ASSERT_EQ(m_graph->AddFilter(source->Filter(), L"Converted source"), S_OK);
        const HRESULT hr = m_client.ConnectSink(m_sink.Get(), source->OutputPin());
        if (c.connected) {
            EXPECT_EQ(hr, S_OK) << Error();
            AM_MEDIA_TYPE connected = {};
            ASSERT_EQ(in->ConnectionMediaType(&connected), S_OK);
            EXPECT_EQ(connected.subtype, *c.connected);
            EXPECT_TRUE(connected.bFixedSizeSamples);
            FreeMediaType(connected);
        } else {
            EXPECT_TRUE(IsTypeRefusal(hr)) << Error();
        }
        ASSERT_EQ(m_graph->RemoveFilter(source->Filter()), S_OK);
        source->Release();
    }
}

TEST_F(SinkGraphTest, ARefusedTypeIsNamedInTheMessage) {
    // Top-down YUY2, which the sink refuses, with variable-size samples.
    CMediaType refused = m_type;
    refused.SetVariableSize();
    reinterpret_cast<VIDEOINFOHEADER*>(refused.Format())->bmiHeader.biHeight = -64;
    ASSERT_EQ(m_client.NameChannel(m_sink.Get(), m_type), S_OK) << Error();
    std::string error;
    EXPECT_TRUE(FAILED(ConnectToSink(m_graph.Get(), m_out.Get(), m_sink.Get(), refused, error)));
    EXPECT_NE(error.find("the sink refused the media type it was offered: video YUY2 96x-64 (16 bits), "
                         "variable-size samples"),
              std::string::npos)
        << error;
}

}  // namespace
