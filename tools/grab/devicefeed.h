// A video capture device as the grab's feed, found by its friendly name in
// the system device enumerator's video input category.
#pragma once

#include <cstdio>
#include <string>

#include "framefeed.h"

// What the grab asks of the device's formats.
struct CDeviceRequest {
    std::wstring name;
    LONG width = 0;  // 0: any size
    LONG height = 0;
    double fps = 0.0;  // 0: the format's own rate
};

class CDeviceFeed : public CFrameFeed {
public:
    explicit CDeviceFeed(const CDeviceRequest& request) : m_request(request) {}

    HRESULT Build(IGraphBuilder* graph, std::string& error) override;
    // Through the graph builder, which adds the runtime's decoder for MJPEG;
    // directly with the chosen type when the pin could not be told it.
    HRESULT ConnectSink(IGraphBuilder* graph, IBaseFilter* sink, std::string& error) override;
    std::string Description() const override;

    // Writes one line per capability of the device's capture pin to out.
    HRESULT ListFormats(FILE* out, std::string& error);

private:
    // The device's filter and its capture pin, the first output pin.
    HRESULT OpenDevice(std::string& error);
    // Picks the preferred format that matches the request among the pin's
    // capabilities and sets it through IAMStreamConfig; without that
    // interface, among the pin's media types.
    HRESULT ChooseFormat(std::string& error);

    const CDeviceRequest m_request;
    CInterfacePtr<IBaseFilter> m_device;
    CMediaType m_chosen;  // the device's own type; m_type is the sink's
    // Set through IAMStreamConfig, so the pin offers only m_chosen.
    bool m_configured = false;
};
