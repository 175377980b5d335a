/*
 * Places the built-in pattern source in the grab's graph and readies the output pin and media
 * type. Build has to succeed before Advance can step anything, and only on-demand pacing needs
 * those steps.
 */
#include "patternfeed.h"

#include "errortext.h"

HRESULT CPatternFeed::Build(IGraphBuilder* graph, std::string& error) {
    HRESULT hr = CPatternSource::Create(m_settings, &m_filter, &m_source);
    // Each step runs only if the one before succeeded, so the message describes the first failure.
    if (SUCCEEDED(hr)) hr = graph->AddFilter(m_filter.Get(), L"Test pattern");
    if (SUCCEEDED(hr)) hr = m_filter->FindPin(L"Output", &m_output);
    if (SUCCEEDED(hr)) hr = MakePatternMediaType(m_settings, &m_type);
    if (FAILED(hr)) error = "cannot set up the built-in test pattern: " + DescribeHResult(hr);
    return hr;
}

HRESULT CPatternFeed::Advance(unsigned long, CGraphEvents&, std::string&) {
    // With the other pacings the source's own worker thread decides when frames go, so a request
    // needs nothing here.
    if (m_source && AdvancesOnRequest()) m_source->Step();
    return S_OK;
}

std::string CPatternFeed::Description() const {
    if (m_settings.pacing == CPatternPacing::OnDemand) {
        return FormatText("built-in pattern %ldx%ld, one frame per request",
                          static_cast<long>(m_settings.width), static_cast<long>(m_settings.height));
    }
    return FormatText("built-in pattern %ldx%ld at %g fps", static_cast<long>(m_settings.width),
                      static_cast<long>(m_settings.height), m_settings.framesPerSecond);
}
