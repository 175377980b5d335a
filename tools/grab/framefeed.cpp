/*
 * Turns the grab's options into the feed that supplies its frames, and holds the connection work
 * the feeds share. ConnectThroughGraph joins a feed's output pin to the sink, reads back what was
 * agreed and leaves a YUY2 type of the same picture size and frame time in m_type. A feed must
 * have set m_output before that call.
 */
#include "framefeed.h"

#include <amvideo.h>

#include <cstdio>
#include <new>

#include "channeltype.h"
#include "connectedpicture.h"
#include "consoletext.h"
#include "devicefeed.h"
#include "filefeed.h"
#include "patternfeed.h"
#include "typefidelity.h"

namespace {

// How long a file's next frame waits for the consumer's next request beyond
// the pause between frames: long past any frame's writing, so that only a
// consumer that is gone runs into it.
constexpr DWORD kFileHoldLimitMs = 60000;

// Size and rate are copied only when the user gave them; otherwise they stay 0, which asks for any
// size and the format's own rate.
CDeviceRequest MakeDeviceRequest(const CGrabOptions& options) {
    CDeviceRequest request;
    request.name = options.device;
    if (options.sizeGiven) {
        request.width = options.width;
        request.height = options.height;
    }
    if (options.fpsGiven) request.fps = options.fps;
    return request;
}

}  // namespace

std::unique_ptr<CFrameFeed> MakeFrameFeed(const CGrabOptions& options) {
    switch (options.source) {
    case CSourceKind::File:
        // With everyMs at 2000 the pacer holds a frame for up to 62000 ms. The nothrow new makes
        // each branch return null when memory runs out.
        return std::unique_ptr<CFrameFeed>(
            new (std::nothrow) CFileFeed(options.file, options.timeoutMs, kFileHoldLimitMs + options.everyMs));
    case CSourceKind::Device:
        return std::unique_ptr<CFrameFeed>(new (std::nothrow) CDeviceFeed(MakeDeviceRequest(options)));
    case CSourceKind::Pattern:
        break;
    }
    CPatternSettings settings;
    settings.width = options.width;
    settings.height = options.height;
    // No rate gives 30 fps on demand, while a rate of 25 gives 25 fps in real time.
    settings.framesPerSecond = options.fps > 0.0 ? options.fps : 30.0;
    settings.pacing = options.fps > 0.0 ? CPatternPacing::RealTime : CPatternPacing::OnDemand;
    return std::unique_ptr<CFrameFeed>(new (std::nothrow) CPatternFeed(settings));
}

int ListDeviceFormats(const CGrabOptions& options) {
    CDeviceFeed device(MakeDeviceRequest(options));
    std::string error;
    if (SUCCEEDED(device.ListFormats(stdout, error))) return 0;
    WriteText(stderr, "tavrin-grab: error: " + error + "\n");
    return kExitFailed;
}

HRESULT FindFirstPin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin) {
    *pin = nullptr;
    CInterfacePtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr)) return hr;
    for (;;) {
        CInterfacePtr<IPin> candidate;
        // S_FALSE passes SUCCEEDED, so callers have to compare with S_OK or test the pin.
        if (pins->Next(1, &candidate, nullptr) != S_OK) return S_FALSE;
        PIN_DIRECTION found;
        if (SUCCEEDED(candidate->QueryDirection(&found)) && found == direction) {
            *pin = candidate.Detach();
            return S_OK;
        }
    }
}

HRESULT CFrameFeed::ConnectThroughGraph(IGraphBuilder* graph, IBaseFilter* sink, const AM_MEDIA_TYPE* direct) {
    CInterfacePtr<IPin> input;
    HRESULT hr = sink->FindPin(L"Input", &input);
    if (FAILED(hr)) return hr;
    if (direct) {
        hr = graph->ConnectDirect(m_output.Get(), input.Get(), direct);
    } else {
        hr = graph->Connect(m_output.Get(), input.Get());
        // This may change the connection's type, so the type is read only afterwards.
        if (SUCCEEDED(hr)) hr = ConnectBestOffer(graph, input.Get());
    }
    if (FAILED(hr)) return hr;
    AM_MEDIA_TYPE connected = {};
    hr = input->ConnectionMediaType(&connected);
    if (FAILED(hr)) return hr;
    CConnectedPicture picture;
    hr = ReadConnectedPicture(connected, &picture);
    // VIDEOINFOHEADER and VIDEOINFOHEADER2 begin alike up to the frame time.
    const REFERENCE_TIME frameTime =
        SUCCEEDED(hr) ? reinterpret_cast<const VIDEOINFOHEADER*>(connected.pbFormat)->AvgTimePerFrame : 0;
    m_connectedSubtype = connected.subtype;
    // The frame time and subtype are taken before this frees the format block, and the result is
    // tested after it so that a failure frees the block too.
    FreeMediaType(connected);
    if (FAILED(hr)) return hr;
    VIDEOINFOHEADER named = MakeYuy2VideoInfo(picture.width, picture.rows);
    named.AvgTimePerFrame = frameTime;
    std::string ignored;
    return MakeChannelMediaType(&named, sizeof named, m_type, ignored);
}
