// The built-in test-pattern source as the grab's feed.
#pragma once

#include "framefeed.h"
#include "patternsource.h"

class CPatternFeed : public CFrameFeed {
public:
    explicit CPatternFeed(const CPatternSettings& settings) : m_settings(settings) {}

    HRESULT Build(IGraphBuilder* graph, std::string& error) override;
    // On demand: one step of the source per request.
    HRESULT Advance(unsigned long index, CGraphEvents& events, std::string& error) override;
    bool AdvancesOnRequest() const override {
        return m_settings.pacing == CPatternPacing::OnDemand;
    }
    std::string Description() const override;

private:
    const CPatternSettings m_settings;
    CInterfacePtr<IBaseFilter> m_filter;
    CPatternSource* m_source = nullptr;  // the object of m_filter
};
