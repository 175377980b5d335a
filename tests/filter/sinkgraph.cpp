/*
 * Creates a DirectShow filter graph in this process, puts the sink and a source into it, joins
 * their pins directly and runs the result. BuildSink must succeed before the other steps, which
 * use the graph, control, event and pin pointers it fills in. A step returns at its first failure
 * and undoes nothing, so the destructor copes with a graph that is only partly built.
 */
#include "sinkgraph.h"

#include <evcode.h>
#include <uuids.h>

#include "grapheventqueue.h"

CSinkGraph::~CSinkGraph() {
    if (m_control) m_control->Stop();
    m_sinkInput.Release();
    m_sinkPin.Release();
    m_fileSink.Release();
    m_sinkFilter.Release();
    m_events.Release();
    m_control.Release();
    m_graph.Release();
    if (m_source) m_source->Release();
    if (m_sink) m_sink->NonDelegatingRelease();
}

HRESULT CSinkGraph::Build(const AM_MEDIA_TYPE& sourceType, const TestSourceConfig& config) {
    const HRESULT hr = BuildSink();
    if (FAILED(hr)) return hr;
    return AddSource(sourceType, config);
}

HRESULT CSinkGraph::BuildSink() {
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  m_graph.PPV());
    if (FAILED(hr)) return hr;
    hr = m_graph->QueryInterface(IID_IMediaControl, m_control.PPV());
    if (FAILED(hr)) return hr;
    hr = m_graph->QueryInterface(IID_IMediaEventEx, m_events.PPV());
    if (FAILED(hr)) return hr;

    hr = S_OK;
    CUnknown* sink = CFrameSink::CreateInstance(nullptr, &hr);
    if (!sink) return hr;
    // The new object starts at a count of zero, so this takes the one reference m_sink stands for.
    // It is stored before hr is tested, so that the destructor also frees a sink whose
    // construction reported a failure.
    sink->NonDelegatingAddRef();
    m_sink = static_cast<CFrameSink*>(sink);
    if (FAILED(hr)) return hr;
    hr = m_sink->NonDelegatingQueryInterface(IID_IBaseFilter, m_sinkFilter.PPV());
    if (FAILED(hr)) return hr;
    hr = m_sink->NonDelegatingQueryInterface(IID_IFileSinkFilter, m_fileSink.PPV());
    if (FAILED(hr)) return hr;
    hr = m_sinkFilter->FindPin(L"Input", &m_sinkPin);
    if (FAILED(hr)) return hr;
    hr = m_sinkPin->QueryInterface(IID_IMemInputPin, m_sinkInput.PPV());
    if (FAILED(hr)) return hr;

    return m_graph->AddFilter(m_sinkFilter.Get(), L"Tavrin");
}

HRESULT CSinkGraph::AddSource(const AM_MEDIA_TYPE& sourceType, const TestSourceConfig& config) {
    const HRESULT hr = CTestSource::Create(sourceType, config, &m_source);
    if (FAILED(hr)) return hr;
    return m_graph->AddFilter(m_source->Filter(), L"Test source");
}

HRESULT CSinkGraph::ReplaceSource(const AM_MEDIA_TYPE& sourceType, const TestSourceConfig& config) {
    // Removing the filter disconnects its pin and the sink's.
    HRESULT hr = m_graph->RemoveFilter(m_source->Filter());
    if (FAILED(hr)) return hr;
    m_source->Release();
    m_source = nullptr;
    return AddSource(sourceType, config);
}

HRESULT CSinkGraph::Connect(const AM_MEDIA_TYPE* pmt) {
    return m_graph->ConnectDirect(m_source->OutputPin(), m_sinkPin.Get(), pmt);
}

HRESULT CSinkGraph::RunAndTakeRefusal() {
    // Events of an earlier run are dropped first; otherwise an old EC_ERRORABORT could be taken
    // for a refusal of this one.
    TakeGraphEvents(m_events.Get());
    const HRESULT ran = m_control->Run();
    if (FAILED(ran)) return ran;
    LONG_PTR refusal = S_OK;
    return WaitForGraphEvent(m_events.Get(), EC_ERRORABORT, 0, &refusal) ? static_cast<HRESULT>(refusal) : S_OK;
}
