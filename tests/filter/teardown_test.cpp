// A refused channel never costs the host its graph: behind the runtime's AVI
// source and splitter, every refusal that Pause or Run meets lets the graph
// run, reaches the host in the graph's queue, is named by the consumer
// library with its own status, and the graph goes with an ordinary teardown
// (Stop and Release, or Release alone), round after round.

#include <gtest/gtest.h>

#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <evcode.h>
#include <uuids.h>

#include <string>

#include "buildtreepath.h"
#include "comptr.h"
#include "filterpins.h"
#include "grapheventqueue.h"
#include "scopedhandle.h"
#include "tavrinconsumer.h"
#include "testprocess.h"
#include "videotype.h"

namespace {

const int kRounds = 20;
const DWORD kCaseMs = 60000;
// The clip the build makes with ffmpeg: YUY2, 64 x 48 (tests/filter/CMakeLists.txt).
const int32_t kWidth = 64;
const int32_t kHeight = 48;

std::wstring ClipPath() { return BuildTreePath(TAVRIN_CONVERSION_MEDIA "/yuy2.avi"); }
std::string ModulePath() {
    const std::wstring wide = BuildTreePath(TAVRIN_MODULE_FILE);
    return std::string(wide.begin(), wide.end());
}

// One library channel with its sink in a graph of its own: file source, AVI
// splitter, the sink, connected as a host connects them.
class CHostGraph {
public:
    CHostGraph() = default;
    ~CHostGraph() { Release(); }
    CHostGraph(const CHostGraph&) = delete;
    CHostGraph& operator=(const CHostGraph&) = delete;

    // Empty when all went well, else what failed.
    std::string Build(int32_t height) {
        if (TavrinNewChannel(&m_channel) != TAVRIN_OK) return "no channel";
        if (TavrinCreateSink(m_channel, ModulePath().c_str(), &m_sink) != TAVRIN_OK) return LastError("the sink");
        if (TavrinCreateChannel(m_channel) != TAVRIN_OK) return LastError("the channel");
        if (Name(height) != TAVRIN_OK) return LastError("the name");
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      m_graph.PPV());
        if (FAILED(hr) || FAILED(m_graph->QueryInterface(IID_IMediaControl, m_control.PPV())) ||
            FAILED(m_graph->QueryInterface(IID_IMediaEventEx, m_events.PPV()))) {
            return "no graph";
        }
        CInterfacePtr<IBaseFilter> source, splitter, sink;
        if (FAILED(m_graph->AddSourceFilter(ClipPath().c_str(), L"File source", &source))) return "no source";
        if (FAILED(CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    splitter.PPV())) ||
            FAILED(m_graph->AddFilter(splitter.Get(), L"Splitter"))) {
            return "no splitter";
        }
        CInterfacePtr<IPin> sourceOut(FirstPin(source.Get())), splitterIn(FirstPin(splitter.Get()));
        if (!sourceOut || !splitterIn || FAILED(m_graph->ConnectDirect(sourceOut.Get(), splitterIn.Get(), nullptr))) {
            return "the splitter does not connect";
        }
        if (FAILED(m_sink->QueryInterface(IID_IBaseFilter, sink.PPV())) ||
            FAILED(m_graph->AddFilter(sink.Get(), L"Tavrin"))) {
            return "the sink is not in the graph";
        }
        CInterfacePtr<IPin> video(FindVideoOutput(splitter.Get()));
        if (!video) return "the splitter offers no video";
        if (TavrinConnectSink(m_channel, m_sink, video.Get()) != TAVRIN_OK) return LastError("the connection");
        // The file's frames as fast as they come, however slow the run.
        CInterfacePtr<IMediaFilter> timing;
        if (SUCCEEDED(m_graph->QueryInterface(IID_IMediaFilter, timing.PPV()))) timing->SetSyncSource(nullptr);
        return "";
    }

    TavrinStatus Name(int32_t height) {
        const TavrinVideoFormat format = {sizeof(TavrinVideoFormat), kWidth, height};
        return TavrinNameChannel(m_channel, m_sink, &format);
    }
    HRESULT NameAs(const char* channelName, int32_t height) {
        CInterfacePtr<IFileSinkFilter> fileSink;
        HRESULT hr = m_sink->QueryInterface(IID_IFileSinkFilter, fileSink.PPV());
        if (FAILED(hr)) return hr;
        const std::string narrow(channelName);
        const std::wstring wide(narrow.begin(), narrow.end());
        const CMediaType type = MakeYuy2Type(kWidth, height);
        return fileSink->SetFileName(wide.c_str(), &type);
    }

    // IMediaControl::Run on an emptied queue; then the status the library
    // gives the first EC_ERRORABORT queued by the time Run returned, or
    // TAVRIN_OK without one. *pRan receives Run's result.
    TavrinStatus RunAndCheck(HRESULT* pRan) {
        TakeGraphEvents(m_events.Get());
        *pRan = m_control->Run();
        LONG_PTR reason = S_OK;
        if (!WaitForGraphEvent(m_events.Get(), EC_ERRORABORT, 0, &reason)) return TAVRIN_OK;
        return TavrinCheckGraphEvent(m_channel, EC_ERRORABORT, static_cast<intptr_t>(reason));
    }

    HRESULT Stop() { return m_control->Stop(); }

    // The ordinary end of a host's graph: Stop first when asked, then every
    // reference; the graph's last Release tears it down.
    void Release(bool stopFirst = true) {
        if (stopFirst && m_control) m_control->Stop();
        m_events.Release();
        m_control.Release();
        m_graph.Release();
        if (m_sink) m_sink->Release();
        m_sink = nullptr;
        TavrinFreeChannel(m_channel);
        m_channel = nullptr;
    }

    TavrinChannel* Channel() const { return m_channel; }
    std::string LastError(const char* what) const {
        const char* text = "";
        TavrinGetLastError(m_channel, &text);
        return std::string(what) + ": " + text;
    }
    const char* ChannelName() const {
        const char* name = "";
        TavrinGetChannelName(m_channel, &name);
        return name;
    }
    const char* BaseName() const {
        const char* name = "";
        TavrinGetBaseName(m_channel, &name);
        return name;
    }

private:
    TavrinChannel* m_channel = nullptr;
    IUnknown* m_sink = nullptr;
    CInterfacePtr<IGraphBuilder> m_graph;
    CInterfacePtr<IMediaControl> m_control;
    CInterfacePtr<IMediaEventEx> m_events;
};

enum class CRefusal { kNameHeld, kKeptSectionTooSmall, kSquattedMapping };

struct TeardownCase {
    const char* name;
    CRefusal refusal;
    bool stopFirst;
    TavrinStatus status;
    const char* words;  // in the library's text
};

const TeardownCase kCases[] = {
    {"NameHeldThenStopAndRelease", CRefusal::kNameHeld, true, TAVRIN_E_IN_USE, "(ERROR_BUSY)"},
    {"NameHeldThenReleaseAlone", CRefusal::kNameHeld, false, TAVRIN_E_IN_USE, "(ERROR_BUSY)"},
    {"KeptSectionTooSmallThenStopAndRelease", CRefusal::kKeptSectionTooSmall, true, TAVRIN_E_NAME_REFUSED,
     "(ERROR_USER_MAPPED_FILE)"},
    {"KeptSectionTooSmallThenReleaseAlone", CRefusal::kKeptSectionTooSmall, false, TAVRIN_E_NAME_REFUSED,
     "(ERROR_USER_MAPPED_FILE)"},
    {"SquattedMappingThenStopAndRelease", CRefusal::kSquattedMapping, true, TAVRIN_E_MAPPING_TAKEN,
     "(ERROR_ALREADY_EXISTS)"},
    {"SquattedMappingThenReleaseAlone", CRefusal::kSquattedMapping, false, TAVRIN_E_MAPPING_TAKEN,
     "(ERROR_ALREADY_EXISTS)"},
};

class RefusedChannelTeardown : public ::testing::TestWithParam<TeardownCase> {
protected:
    // One round: the refused graph runs, the library names the refusal, and
    // the graph goes as the case says.
    void PlayRound(const TeardownCase& c) {
        CHostGraph refused;
        ASSERT_EQ(refused.Build(kHeight), "");
        CHostGraph holder;
        TavrinChannel* reader = nullptr;
        CKernelHandle squat;
        switch (c.refusal) {
        case CRefusal::kNameHeld:
            // Named while the holder is stopped, refused once it runs.
            ASSERT_EQ(holder.Build(kHeight), "");
            ASSERT_EQ(refused.NameAs(holder.ChannelName(), kHeight), S_OK);
            {
                HRESULT ran = E_FAIL;
                ASSERT_EQ(holder.RunAndCheck(&ran), TAVRIN_OK) << holder.LastError("the holder");
                ASSERT_EQ(ran, S_OK);
            }
            break;
        case CRefusal::kKeptSectionTooSmall: {
            // A reader keeps the section of a first run; the format then grows.
            HRESULT ran = E_FAIL;
            ASSERT_EQ(refused.RunAndCheck(&ran), TAVRIN_OK) << refused.LastError("the first run");
            ASSERT_EQ(TavrinNewChannel(&reader), TAVRIN_OK);
            const TavrinLayout layout = {sizeof(TavrinLayout), kWidth, kHeight, kWidth * 2};
            ASSERT_EQ(TavrinAttachChannel(reader, refused.BaseName(), &layout), TAVRIN_OK);
            ASSERT_EQ(TavrinOpenRegion(reader), TAVRIN_OK);
            ASSERT_TRUE(SUCCEEDED(refused.Stop()));
            ASSERT_EQ(refused.Name(kHeight * 2), TAVRIN_OK) << refused.LastError("the larger format");
            break;
        }
        case CRefusal::kSquattedMapping:
            squat.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1 << 20,
                                           (std::string("Ox_Map") + refused.BaseName()).c_str()));
            ASSERT_TRUE(squat.IsOpen());
            break;
        }

        HRESULT ran = E_FAIL;
        const TavrinStatus status = refused.RunAndCheck(&ran);
        EXPECT_EQ(ran, S_OK) << "the state change goes ahead";
        EXPECT_EQ(status, c.status) << refused.LastError("the refusal");
        EXPECT_NE(refused.LastError("").find(c.words), std::string::npos) << refused.LastError("the refusal");
        // The reader goes first, so that nothing keeps the sink's file alive.
        TavrinFreeChannel(reader);
        refused.Release(c.stopFirst);
        holder.Release();
    }
};

TEST_P(RefusedChannelTeardown, TheGraphRunsReportsTheRefusalAndGoes) {
    const TeardownCase& c = GetParam();
    CWatchdog watchdog(kCaseMs, "a refused channel's graph torn down");
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        PlayRound(c);
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedChannelTeardown, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TeardownCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
