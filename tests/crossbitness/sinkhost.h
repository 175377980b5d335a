#pragma once
// A filter graph with the test source and the Tavrin sink, as a host process
// of either bitness builds it: the sink comes from the registered class or
// from a module file, the channel is named, and the graph runs.

#include <windows.h>
#include <strmif.h>
#include <control.h>

#include <memory>
#include <string>

#include "comptr.h"
#include "loadedmodule.h"
#include "testsource.h"

class CSinkHost {
public:
    CSinkHost() = default;
    // Stops the graph and releases everything, the module last.
    ~CSinkHost();
    CSinkHost(const CSinkHost&) = delete;
    CSinkHost& operator=(const CSinkHost&) = delete;

    // The sink from modulePath (LoadLibrary + DllGetClassObject), or, when it
    // is null, by its CLSID through COM.
    HRESULT CreateSink(const wchar_t* modulePath, std::string& error);
    // Names the channel with a width x height YUY2 type, connects a source
    // that delivers frames without end, and runs the graph.
    HRESULT Run(const std::wstring& channelName, LONG width, LONG height, std::string& error);
    void Stop();

    // The file of the module that made the sink object.
    std::wstring SinkModulePath() const;

private:
    std::unique_ptr<CLoadedModule> m_module;
    CInterfacePtr<IBaseFilter> m_sink;
    CInterfacePtr<IGraphBuilder> m_graph;
    CInterfacePtr<IMediaControl> m_control;
    CTestSource* m_source = nullptr;  // one reference
};
