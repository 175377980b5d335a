/*
 * Finds and connects pins, takes the clock off a graph, and starts or stops it. The functions keep
 * no state of their own. Starting and stopping share one bounded wait, because a state change may
 * still be under way when the call that asked for it returns.
 */
#include "graphhelpers.h"

#include <cstdio>

#include "comptr.h"

IPin* FindPin(IBaseFilter* filter, PIN_DIRECTION dir) {
    CInterfacePtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)) || !pins) return nullptr;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION pinDir;
        if (SUCCEEDED(pin->QueryDirection(&pinDir)) && pinDir == dir) return pin;
        // Next handed out a reference; only the pin that is returned keeps it, for the caller to
        // release.
        pin->Release();
        pin = nullptr;
    }
    return nullptr;
}

HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to) {
    for (IBaseFilter* filter : {from, to}) {
        FILTER_INFO info = {};
        // A filter that reports a graph is not added again, so callers pass filters that are in
        // this graph or in none. The graph pointer comes with a reference, which must be given
        // back.
        if (SUCCEEDED(filter->QueryFilterInfo(&info)) && info.pGraph) {
            info.pGraph->Release();
            continue;
        }
        const HRESULT hr = graph->AddFilter(filter, nullptr);
        if (FAILED(hr)) return hr;
    }
    CInterfacePtr<IPin> out(FindPin(from, PINDIR_OUTPUT));
    CInterfacePtr<IPin> in(FindPin(to, PINDIR_INPUT));
    if (!out || !in) return VFW_E_NOT_FOUND;
    // With no media type given, the pins agree on one themselves; ConnectDirect puts no other
    // filter between them.
    return graph->ConnectDirect(out.Get(), in.Get(), nullptr);
}

HRESULT RemoveClock(IGraphBuilder* graph) {
    CInterfacePtr<IMediaFilter> mediaFilter;
    HRESULT hr = graph->QueryInterface(IID_IMediaFilter, mediaFilter.PPV());
    if (FAILED(hr)) return hr;
    return mediaFilter->SetSyncSource(nullptr);
}

namespace {

// Asks up to 100 times with a time-out of 100 ms, so it gives up after about ten seconds at most.
HRESULT WaitForState(IMediaControl* control, OAFilterState wanted) {
    OAFilterState state = State_Stopped;
    for (int i = 0; i < 100; ++i) {
        const HRESULT hr = control->GetState(100, &state);
        if (FAILED(hr)) return hr;
        // An unfinished transition is reported by a success code other than S_OK, hence the exact
        // comparison.
        if (hr == S_OK && state == wanted) return S_OK;
    }
    return VFW_E_TIME_EXPIRED;
}

}  // namespace

HRESULT RunGraph(IGraphBuilder* graph) {
    CInterfacePtr<IMediaControl> control;
    HRESULT hr = graph->QueryInterface(IID_IMediaControl, control.PPV());
    if (SUCCEEDED(hr)) hr = control->Run();
    if (SUCCEEDED(hr)) hr = WaitForState(control.Get(), State_Running);
    return hr;
}

HRESULT StopGraph(IGraphBuilder* graph) {
    CInterfacePtr<IMediaControl> control;
    HRESULT hr = graph->QueryInterface(IID_IMediaControl, control.PPV());
    if (SUCCEEDED(hr)) hr = control->Stop();
    if (SUCCEEDED(hr)) hr = WaitForState(control.Get(), State_Stopped);
    return hr;
}

std::string DescribeFailure(const char* what, HRESULT hr) {
    char text[160];
    std::snprintf(text, sizeof text, "%s failed (0x%08lX)", what, static_cast<unsigned long>(hr));
    return text;
}
