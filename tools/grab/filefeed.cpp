/*
 * Plays a media file into the sink one frame per request. Build adds the file source and keeps its
 * first output pin, ConnectSink has the graph builder connect that pin to the sink, estimates the
 * frame count and then splices the pacer in before the sink. Start and Advance work through that
 * pacer, so they need a ConnectSink that succeeded. When no connection comes about, the parsers
 * are tried one by one on the same output pin, only to word the error.
 */
#include "filefeed.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include "connectedpicture.h"
#include "errortext.h"
#include "sinkconnection.h"

namespace {

// The runtime's GStreamer parser, which reads and decodes any container
// GStreamer knows ({F9D8D64E-A144-47DC-8EE0-F53498372C29}, not in
// mingw-w64's uuids.h).
const CLSID kDecodingParser = {0xf9d8d64e, 0xa144, 0x47dc, {0x8e, 0xe0, 0xf5, 0x34, 0x98, 0x37, 0x2c, 0x29}};

// Whether type's picture, as its format block gives it, is smaller than the
// sink lays.
bool IsBelowSinkMinimum(const AM_MEDIA_TYPE& type) {
    const BITMAPINFOHEADER* bitmap = nullptr;
    // The block's length is checked against the header that formattype promises before the cast,
    // since a shorter block would be read past its end.
    if (type.formattype == FORMAT_VideoInfo && type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        bitmap = &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    } else if (type.formattype == FORMAT_VideoInfo2 && type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        bitmap = &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
    }
    // Without a readable picture header the type does not count as too small, so the caller falls
    // back to its general message about decoders.
    if (!bitmap) return false;
    // A negative biHeight marks a top-down picture: -480 means 480 rows, and compared as it stands
    // it would always fall below the minimum.
    const LONG rows = bitmap->biHeight < 0 ? -bitmap->biHeight : bitmap->biHeight;
    return bitmap->biWidth < kMinimumPictureSide || rows < kMinimumPictureSide;
}

// The first video type that one of filter's output pins offers, as text,
// and whether its picture is too small for the sink; empty when none does.
std::string FirstVideoType(IBaseFilter* filter, bool& small) {
    CInterfacePtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) return std::string();
    std::string offered;
    // The release in the loop's step also runs after continue, so Next gets an empty pointer each
    // time round and no pin's reference is lost.
    for (CInterfacePtr<IPin> pin; offered.empty() && pins->Next(1, &pin, nullptr) == S_OK; pin.Release()) {
        PIN_DIRECTION direction;
        CInterfacePtr<IEnumMediaTypes> types;
        if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT ||
            FAILED(pin->EnumMediaTypes(&types))) {
            continue;
        }
        // The loop runs on after the first video type is found, and every type the enumerator
        // hands out is freed here. The test for an empty text keeps the first find from being
        // overwritten.
        for (AM_MEDIA_TYPE* type = nullptr; types->Next(1, &type, nullptr) == S_OK;) {
            if (type->majortype == MEDIATYPE_Video && offered.empty()) {
                offered = DescribeMediaType(*type);
                small = IsBelowSinkMinimum(*type);
            }
            DeleteMediaType(type);
        }
    }
    return offered;
}

}  // namespace

HRESULT CFileFeed::CheckArguments(std::string& error) const {
    const DWORD attributes = GetFileAttributesW(m_path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = "file not found: " + NarrowText(m_path.c_str());
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = NarrowText(m_path.c_str()) + " is a folder: --file takes a media file";
        return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
    }
    return S_OK;
}

HRESULT CFileFeed::Build(IGraphBuilder* graph, std::string& error) {
    const std::string shown = NarrowText(m_path.c_str());
    CInterfacePtr<IBaseFilter> source;
    HRESULT hr = graph->AddSourceFilter(m_path.c_str(), L"File source", &source);
    if (FAILED(hr)) {
        error = "cannot open " + shown + " as a media file: " + DescribeHResult(hr);
        return hr;
    }
    // The pin is tested instead of the result, because FindFirstPin answers S_FALSE, a success
    // code, when the filter has no output pin.
    FindFirstPin(source.Get(), PINDIR_OUTPUT, &m_output);
    if (!m_output) {
        error = "the runtime's file source gives no stream of " + shown;
        return E_UNEXPECTED;
    }
    return S_OK;
}

// Connects the file's output pin to each parser in turn and words the error from the first one
// that offers video. A parser that cannot be created, added or connected is passed over. If one
// connected but none offered video, the file was readable without a playable stream; if none
// connected, the graph builder's own error is shown.
std::string CFileFeed::DescribeUnplayable(IGraphBuilder* graph, HRESULT connected) const {
    const std::string shown = NarrowText(m_path.c_str());
    // The graph builder took its filters out again; each parser in turn
    // shows what it makes of the file.
    const CLSID* parsers[] = {&kDecodingParser, &CLSID_AviSplitter};
    bool read = false;
    for (const CLSID* clsid : parsers) {
        CInterfacePtr<IBaseFilter> parser;
        CInterfacePtr<IPin> input;
        if (FAILED(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, parser.PPV()))) continue;
        if (FAILED(graph->AddFilter(parser.Get(), L"Parser"))) continue;
        std::string offered;
        bool small = false;
        // The comparison with S_OK matters: S_FALSE would pass SUCCEEDED with input still null.
        if (FindFirstPin(parser.Get(), PINDIR_INPUT, &input) == S_OK &&
            SUCCEEDED(graph->ConnectDirect(m_output.Get(), input.Get(), nullptr))) {
            read = true;
            offered = FirstVideoType(parser.Get(), small);
        }
        // Removing the filter also breaks its connection, which frees m_output for the next
        // parser. It must follow FirstVideoType, which looks at the pins of the connected parser.
        graph->RemoveFilter(parser.Get());
        if (!offered.empty() && small) {
            return shown + " cannot be played into the sink: its video is " + offered +
                   FormatText(", and the sink takes pictures of at least %ldx%ld pixels",
                              static_cast<long>(kMinimumPictureSide), static_cast<long>(kMinimumPictureSide));
        }
        if (!offered.empty()) {
            return shown + " cannot be played into the sink: the runtime offers its video only as " + offered +
                   ", which it has no decoder for or the sink does not take";
        }
    }
    if (read) return shown + " has no video stream that the runtime can decode";
    return shown + " is no media file the runtime can read: " + DescribeHResult(connected);
}

HRESULT CFileFeed::ConnectSink(IGraphBuilder* graph, IBaseFilter* sink, std::string& error) {
    const std::string shown = NarrowText(m_path.c_str());
    HRESULT hr = ConnectThroughGraph(graph, sink);
    if (FAILED(hr)) {
        error = DescribeUnplayable(graph, hr);
        return hr;
    }
    // ConnectThroughGraph has just filled m_type with a VIDEOINFOHEADER that carries the
    // connection's frame time, so this reads the decoded stream's rate in units of 100 ns.
    const REFERENCE_TIME frameDuration =
        reinterpret_cast<const VIDEOINFOHEADER*>(m_type.Format())->AvgTimePerFrame;
    LONGLONG duration = 0;
    CInterfacePtr<IMediaSeeking> seeking;
    hr = graph->QueryInterface(IID_IMediaSeeking, seeking.PPV());
    if (SUCCEEDED(hr)) hr = seeking->GetDuration(&duration);
    // Both values must be positive: the frame time is the divisor below, and without a duration
    // there is nothing to count.
    if (FAILED(hr) || frameDuration <= 0 || duration <= 0) {
        error = shown + " gives no frame rate or duration, so its frames cannot be told apart" +
                (FAILED(hr) ? ": " + DescribeHResult(hr) : std::string());
        return FAILED(hr) ? hr : E_UNEXPECTED;
    }
    // Adding half a frame rounds to the nearest count. At 400000 units a frame, a duration of
    // 9999990 gives 10199990 / 400000 = 25, where plain division would give 24.
    m_frameCount = static_cast<unsigned long>((duration + frameDuration / 2) / frameDuration);
    // A duration below half a frame rounds to 0. That is refused here because FrameCount uses 0 to
    // say that a source has no end.
    if (m_frameCount == 0) {
        error = shown + " holds no frames";
        return E_UNEXPECTED;
    }
    return InsertPacer(graph, sink, error);
}

// Takes the finished connection apart and rebuilds it through the pacer with the same media type.
// The feeding pin and the type are read first, as both are lost once the pins are disconnected.
HRESULT CFileFeed::InsertPacer(IGraphBuilder* graph, IBaseFilter* sink, std::string& error) {
    CInterfacePtr<IPin> input, feeding, pacerInput, pacerOutput;
    AM_MEDIA_TYPE type = {};
    HRESULT hr = sink->FindPin(L"Input", &input);
    if (SUCCEEDED(hr)) hr = input->ConnectedTo(&feeding);
    if (SUCCEEDED(hr)) hr = input->ConnectionMediaType(&type);
    if (FAILED(hr)) {
        error = "cannot read the sink's connection: " + DescribeHResult(hr);
        return hr;
    }
    hr = CFramePacer::Create(m_holdLimitMs, &m_pacerFilter, &m_pacer);
    // The type has to be set before either connection, since the pacer's output pin accepts this
    // type alone.
    if (SUCCEEDED(hr)) hr = m_pacer->SetPassedType(type);
    if (SUCCEEDED(hr)) hr = graph->AddFilter(m_pacerFilter.Get(), L"Frame pacer");
    if (SUCCEEDED(hr)) hr = m_pacerFilter->FindPin(L"Input", &pacerInput);
    if (SUCCEEDED(hr)) hr = m_pacerFilter->FindPin(L"Output", &pacerOutput);
    // Disconnect breaks only the pin it is given, so each end of the connection needs its own
    // call.
    if (SUCCEEDED(hr)) hr = graph->Disconnect(feeding.Get());
    if (SUCCEEDED(hr)) hr = graph->Disconnect(input.Get());
    // The sink first, so that the decoder meets the sink's allocator and judgement.
    if (SUCCEEDED(hr)) hr = graph->ConnectDirect(pacerOutput.Get(), input.Get(), &type);
    if (SUCCEEDED(hr)) hr = graph->ConnectDirect(feeding.Get(), pacerInput.Get(), &type);
    // A failed step above skips the later ones but still arrives here, so the copied format block
    // is freed either way.
    FreeMediaType(type);
    if (FAILED(hr)) error = "cannot put the grab's pacer before the sink: " + DescribeHResult(hr);
    return hr;
}

HRESULT CFileFeed::Start(CGraphEvents& events, std::string& error) {
    // The pacer signals this handle when a sample reaches its input, before it holds the sample,
    // so the wait can end although nothing has been requested yet.
    const HRESULT hr = events.WaitForSignal(m_pacer->ArrivedHandle(), m_timeoutMs, error);
    if (hr == S_FALSE) {
        error = NarrowText(m_path.c_str()) + " ends before its first frame";
        return E_FAIL;
    }
    return hr;
}

// Returns without waiting for the frame: the held sample goes on to the sink from the streaming
// thread.
HRESULT CFileFeed::Advance(unsigned long, CGraphEvents&, std::string&) {
    m_pacer->Allow();
    return S_OK;
}

// Until ConnectSink has filled m_type there is no format block, and the file's name alone is
// given. The subtype shown is that of the sink's connection, not the YUY2 that m_type names.
std::string CFileFeed::Description() const {
    const auto* format = reinterpret_cast<const VIDEOINFOHEADER*>(m_type.Format());
    if (!format) return "file " + NarrowText(m_path.c_str());
    return FormatText("file %s, %ldx%ld, decoded as %s", NarrowText(m_path.c_str()).c_str(),
                      static_cast<long>(format->bmiHeader.biWidth),
                      static_cast<long>(format->bmiHeader.biHeight),
                      DescribeSubtype(m_connectedSubtype).c_str());
}
