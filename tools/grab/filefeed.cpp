#include "filefeed.h"

#include <amvideo.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include "errortext.h"
#include "sinkconnection.h"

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
    CInterfacePtr<IBaseFilter> splitter;
    hr = CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          splitter.PPV());
    if (SUCCEEDED(hr)) hr = graph->AddFilter(splitter.Get(), L"AVI splitter");
    if (FAILED(hr)) {
        error = "cannot make the runtime's AVI splitter: " + DescribeHResult(hr);
        return hr;
    }
    CInterfacePtr<IPin> sourceOut, splitterIn;
    FindFirstPin(source.Get(), PINDIR_OUTPUT, &sourceOut);
    FindFirstPin(splitter.Get(), PINDIR_INPUT, &splitterIn);
    hr = (sourceOut && splitterIn) ? graph->ConnectDirect(sourceOut.Get(), splitterIn.Get(), nullptr)
                                   : E_UNEXPECTED;
    if (FAILED(hr)) {
        error = shown + " is no AVI file the AVI splitter can read: " + DescribeHResult(hr);
        return hr;
    }

    // The video stream is the splitter's first output pin that offers video.
    CInterfacePtr<IEnumPins> pins;
    hr = splitter->EnumPins(&pins);
    if (FAILED(hr)) {
        error = "cannot list the AVI splitter's pins: " + DescribeHResult(hr);
        return hr;
    }
    std::string offered;
    for (CInterfacePtr<IPin> pin; pins->Next(1, &pin, nullptr) == S_OK;) {
        PIN_DIRECTION direction;
        if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) continue;
        CInterfacePtr<IEnumMediaTypes> types;
        if (FAILED(pin->EnumMediaTypes(&types))) continue;
        bool chosen = false;
        for (AM_MEDIA_TYPE* type = nullptr; types->Next(1, &type, nullptr) == S_OK;) {
            const bool video = type->majortype == MEDIATYPE_Video;
            const bool usable = video && type->subtype == MEDIASUBTYPE_YUY2 &&
                                type->formattype == FORMAT_VideoInfo && type->pbFormat &&
                                type->cbFormat >= sizeof(VIDEOINFOHEADER);
            if (video && offered.empty()) offered = DescribeMediaType(*type);
            if (usable && !chosen) {
                m_type = *type;
                chosen = true;
            }
            DeleteMediaType(type);
        }
        if (chosen) {
            // The feed keeps the enumerator's reference to the pin.
            *&m_output = pin.Detach();
            break;
        }
    }
    if (!m_output) {
        error = offered.empty() ? shown + " has no video stream"
                                : shown + " is no uncompressed YUY2 AVI: its video stream is " +
                                      offered;
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    if (m_type.FormatLength() < sizeof(VIDEOINFOHEADER)) {
        error = "out of memory";
        return E_OUTOFMEMORY;
    }
    // The splitter proposes variable-size samples, which the sink refuses; the
    // consumer library connects with the fixed-size type of the same format.
    const auto* format = reinterpret_cast<const VIDEOINFOHEADER*>(m_type.Format());
    m_frameDuration = format->AvgTimePerFrame;
    CInterfacePtr<IMediaSeeking> streamSeeking;
    LONGLONG duration = 0;
    hr = m_output->QueryInterface(IID_IMediaSeeking, streamSeeking.PPV());
    if (SUCCEEDED(hr)) hr = streamSeeking->GetDuration(&duration);
    if (FAILED(hr) || m_frameDuration <= 0 || duration <= 0) {
        error = shown + " gives no frame rate or duration, so its frames cannot be told apart" +
                (FAILED(hr) ? ": " + DescribeHResult(hr) : std::string());
        return FAILED(hr) ? hr : E_UNEXPECTED;
    }
    m_frameCount = static_cast<unsigned long>((duration + m_frameDuration / 2) / m_frameDuration);
    if (m_frameCount == 0) {
        error = shown + " holds no frames";
        return E_UNEXPECTED;
    }
    return S_OK;
}

HRESULT CFileFeed::PlayFrame(unsigned long index, std::string& error) {
    LONGLONG current = m_frameDuration * static_cast<LONGLONG>(index) + m_frameDuration / 2;
    LONGLONG stop = current + 1;
    const HRESULT hr = m_seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop,
                                               AM_SEEKING_AbsolutePositioning);
    if (FAILED(hr)) {
        error = FormatText("cannot position the file on frame %lu: ", index) + DescribeHResult(hr);
    }
    return hr;
}

HRESULT CFileFeed::Cue(IGraphBuilder* graph, std::string& error) {
    const HRESULT hr = graph->QueryInterface(IID_IMediaSeeking, m_seeking.PPV());
    if (FAILED(hr)) {
        error = "the filter graph cannot seek: " + DescribeHResult(hr);
        return hr;
    }
    // Running plays frame 0 alone, which nobody has asked for yet.
    return PlayFrame(0, error);
}

HRESULT CFileFeed::Start(CGraphEvents& events, std::string& error) {
    return events.WaitForCompletion(m_timeoutMs, error);
}

HRESULT CFileFeed::Advance(unsigned long index, CGraphEvents& events, std::string& error) {
    HRESULT hr = PlayFrame(index, error);
    if (FAILED(hr)) return hr;
    // Once the segment has ended no stray sample of it can take the next request.
    hr = events.WaitForCompletion(m_timeoutMs, error);
    if (hr == HRESULT_FROM_WIN32(ERROR_TIMEOUT)) {
        error = FormatText("time-out: frame %lu of the file did not play within %lu ms", index,
                           static_cast<unsigned long>(m_timeoutMs));
    }
    return hr;
}

std::string CFileFeed::Description() const {
    const auto* format = reinterpret_cast<const VIDEOINFOHEADER*>(m_type.Format());
    if (!format) return "file " + NarrowText(m_path.c_str());
    return FormatText("file %s, %ldx%ld, %lu frames", NarrowText(m_path.c_str()).c_str(),
                      static_cast<long>(format->bmiHeader.biWidth),
                      static_cast<long>(format->bmiHeader.biHeight), m_frameCount);
}
