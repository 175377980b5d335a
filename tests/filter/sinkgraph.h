#pragma once
// A real filter graph (the runtime's Filter Graph Manager) holding the sink
// and the test source, as a consumer builds it.

#include <windows.h>
#include <strmif.h>
#include <control.h>

#include "comptr.h"
#include "framesink.h"
#include "testsource.h"

class CSinkGraph {
public:
    CSinkGraph() = default;
    // Stops the graph and releases everything, as a host does; the sink goes
    // last.
    ~CSinkGraph();
    CSinkGraph(const CSinkGraph&) = delete;
    CSinkGraph& operator=(const CSinkGraph&) = delete;

    // Makes the graph, the sink and a source that proposes sourceType, and
    // adds both filters to the graph.
    HRESULT Build(const AM_MEDIA_TYPE& sourceType, const TestSourceConfig& config);
    // Makes the graph and the sink and adds the sink, for a source of the
    // caller's own.
    HRESULT BuildSink();
    // Puts a source that proposes sourceType in the place of the one there,
    // which leaves the graph; the graph is stopped.
    HRESULT ReplaceSource(const AM_MEDIA_TYPE& sourceType, const TestSourceConfig& config);
    // IGraphBuilder::ConnectDirect from the source's output pin to "Input".
    HRESULT Connect(const AM_MEDIA_TYPE* pmt);
    // IMediaControl::Run on an emptied queue, then what the sink refused:
    // Run's failure, else the HRESULT of an EC_ERRORABORT queued by the time
    // Run returned (the queue's other events are dropped), else S_OK.
    HRESULT RunAndTakeRefusal();

    IGraphBuilder* Graph() const { return m_graph.Get(); }
    IMediaControl* Control() const { return m_control.Get(); }
    IMediaEventEx* Events() const { return m_events.Get(); }
    CFrameSink* Sink() const { return m_sink; }
    IBaseFilter* SinkFilter() const { return m_sinkFilter.Get(); }
    IFileSinkFilter* FileSink() const { return m_fileSink.Get(); }
    IPin* SinkPin() const { return m_sinkPin.Get(); }
    IMemInputPin* SinkInput() const { return m_sinkInput.Get(); }
    CTestSource* Source() const { return m_source; }

private:
    HRESULT AddSource(const AM_MEDIA_TYPE& sourceType, const TestSourceConfig& config);

    CInterfacePtr<IGraphBuilder> m_graph;
    CInterfacePtr<IMediaControl> m_control;
    CInterfacePtr<IMediaEventEx> m_events;
    CFrameSink* m_sink = nullptr;  // one non-delegating reference
    CInterfacePtr<IBaseFilter> m_sinkFilter;
    CInterfacePtr<IFileSinkFilter> m_fileSink;
    CInterfacePtr<IPin> m_sinkPin;
    CInterfacePtr<IMemInputPin> m_sinkInput;
    CTestSource* m_source = nullptr;  // one reference
};
