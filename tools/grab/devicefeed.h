// A video capture device as the grab's feed, found by its friendly name in
// the system device enumerator's video input category.
#pragma once

#include <string>

#include "framefeed.h"

class CDeviceFeed : public CFrameFeed {
public:
    explicit CDeviceFeed(const std::wstring& name) : m_name(name) {}

    HRESULT Build(IGraphBuilder* graph, std::string& error) override;
    std::string Description() const override;

private:
    // Picks the first YUY2 format of the capture pin, set through
    // IAMStreamConfig where the pin has it.
    HRESULT ChooseFormat(std::string& error);

    const std::wstring m_name;
};
