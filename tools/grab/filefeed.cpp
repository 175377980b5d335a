#include "filefeed.h"

#include <amvideo.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include "errortext.h"
#include "sinkconnection.h"

namespace {

// The runtime's GStreamer parser, which reads and decodes any container
// GStreamer knows ({F9D8D64E-A144-47DC-8EE0-F53498372C29}, not in
// mingw-w64's uuids.h).
const CLSID kDecodingParser = {0xf9d8d64e, 0xa144, 0x47dc, {0x8e, 0xe0, 0xf5, 0x34, 0x98, 0x37, 0x2c, 0x29}};

// The first video type that one of filter's output pins offers, as text;
// empty when none does.
std::string FirstVideoType(IBaseFilter* filter) {
    CInterfacePtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) return std::string();
    std::string offered;
    for (CInterfacePtr<IPin> pin; offered.empty() && pins->Next(1, &pin, nullptr) == S_OK; pin.Release()) {
        PIN_DIRECTION direction;
        CInterfacePtr<IEnumMediaTypes> types;
        if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT ||
            FAILED(pin->EnumMediaTypes(&types))) {
            continue;
        }
        for (AM_MEDIA_TYPE* type = nullptr; types->Next(1, &type, nullptr) == S_OK;) {
            if (type->majortype == MEDIATYPE_Video && offered.empty()) offered = DescribeMediaType(*type);
            DeleteMediaType(type);
        }
    }
    return offered;
}

// Whether an output pin of one of graph's filters is connected to nothing:
// a stream of the file that the sink does not take.
bool HasUntakenPin(IFilterGraph* graph) {
    CInterfacePtr<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(&filters))) return false;
    for (CInterfacePtr<IBaseFilter> filter; filters->Next(1, &filter, nullptr) == S_OK; filter.Release()) {
        CInterfacePtr<IEnumPins> pins;
        if (FAILED(filter->EnumPins(&pins))) continue;
        for (CInterfacePtr<IPin> pin; pins->Next(1, &pin, nullptr) == S_OK; pin.Release()) {
            PIN_DIRECTION direction;
            CInterfacePtr<IPin> peer;
            if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT &&
                pin->ConnectedTo(&peer) == VFW_E_NOT_CONNECTED) {
                return true;
            }
        }
    }
    return false;
}

// Frames of a played segment (see PlaySegment).
constexpr LONGLONG kSegmentFrames = 4;

}  // namespace

HRESULT CFileFeed::CheckArguments(std::string& error) const {
    const DWORD attributes = GetFileAttributesW(m_path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "file not found: " + NarrowText(m_path.c_str());
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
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
    FindFirstPin(source.Get(), PINDIR_OUTPUT, &m_output);
    if (!m_output) {
        error = "the runtime's file source gives no stream of " + shown;
        return E_UNEXPECTED;
    }
    return S_OK;
}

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
        if (FindFirstPin(parser.Get(), PINDIR_INPUT, &input) == S_OK &&
            SUCCEEDED(graph->ConnectDirect(m_output.Get(), input.Get(), nullptr))) {
            read = true;
            offered = FirstVideoType(parser.Get());
        }
        graph->RemoveFilter(parser.Get());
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
    m_otherStreams = HasUntakenPin(graph);
    m_frameDuration = reinterpret_cast<const VIDEOINFOHEADER*>(m_type.Format())->AvgTimePerFrame;
    hr = graph->QueryInterface(IID_IMediaSeeking, m_seeking.PPV());
    if (SUCCEEDED(hr)) hr = m_seeking->GetDuration(&m_duration);
    if (FAILED(hr) || m_frameDuration <= 0 || m_duration <= 0) {
        error = shown + " gives no frame rate or duration, so its frames cannot be told apart" +
                (FAILED(hr) ? ": " + DescribeHResult(hr) : std::string());
        return FAILED(hr) ? hr : E_UNEXPECTED;
    }
    m_frameCount = static_cast<unsigned long>((m_duration + m_frameDuration / 2) / m_frameDuration);
    if (m_frameCount == 0) {
        error = shown + " holds no frames";
        return E_UNEXPECTED;
    }
    return S_OK;
}

HRESULT CFileFeed::PlayFrom(unsigned long index, LONGLONG stop, std::string& error) {
    LONGLONG current = m_frameDuration * static_cast<LONGLONG>(index) + m_frameDuration / 2;
    const HRESULT hr = m_seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop,
                                               AM_SEEKING_AbsolutePositioning);
    if (FAILED(hr)) {
        error = FormatText("cannot position the file on frame %lu: ", index) + DescribeHResult(hr);
    }
    return hr;
}

HRESULT CFileFeed::Cue(IGraphBuilder*, std::string& error) {
    // Running plays frame 0 alone, which nobody has asked for yet.
    return PlaySegment(0, error);
}

HRESULT CFileFeed::Start(CGraphEvents& events, std::string& error) {
    return events.WaitForCompletion(m_timeoutMs, error);
}

HRESULT CFileFeed::PlaySegment(unsigned long index, std::string& error) {
    // The stop lies a few frames later: a demuxer may end the segment by
    // decoding times, which lag the pictures' behind reordered B-frames. The
    // sink lays only the segment's first frame.
    const LONGLONG start = m_frameDuration * static_cast<LONGLONG>(index) + m_frameDuration / 2;
    return PlayFrom(index, start + kSegmentFrames * m_frameDuration, error);
}

HRESULT CFileFeed::AwaitPlayed(unsigned long index, CGraphEvents& events, std::string& error) {
    const HRESULT hr = events.WaitForCompletion(m_timeoutMs, error);
    if (hr == HRESULT_FROM_WIN32(ERROR_TIMEOUT)) {
        error = FormatText("time-out: frame %lu of the file did not play within %lu ms", index,
                           static_cast<unsigned long>(m_timeoutMs));
    }
    return hr;
}

HRESULT CFileFeed::Advance(unsigned long index, CGraphEvents& events, std::string& error) {
    // Once the segment has ended no stray sample of it can take the next request.
    const HRESULT hr = PlaySegment(index, error);
    return FAILED(hr) ? hr : AwaitPlayed(index, events, error);
}

HRESULT CFileFeed::PlayRest(unsigned long index, CGraphEvents& events, std::string& error) {
    const HRESULT hr = PlayFrom(index, m_duration, error);
    return FAILED(hr) ? hr : AwaitPlayed(index, events, error);
}

std::string CFileFeed::Description() const {
    const auto* format = reinterpret_cast<const VIDEOINFOHEADER*>(m_type.Format());
    if (!format) return "file " + NarrowText(m_path.c_str());
    return FormatText("file %s, %ldx%ld, %lu frames, decoded as %s", NarrowText(m_path.c_str()).c_str(),
                      static_cast<long>(format->bmiHeader.biWidth),
                      static_cast<long>(format->bmiHeader.biHeight), m_frameCount,
                      DescribeSubtype(m_connectedSubtype).c_str());
}
