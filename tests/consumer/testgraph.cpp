/*
 * Builds a DirectShow graph around a test source and lets a C caller steer it through plain
 * functions. The source's filler reads the delivery mode for each sample on the streaming thread,
 * while the caller changes it from another; that atomic is what the two share. The graph object
 * must therefore outlive streaming, which is why freeing it stops the graph before anything is
 * deleted.
 */
#include "testgraph.h"

#include <strmif.h>
#include <amvideo.h>
#include <control.h>

#include <atomic>
#include <new>
#include <string>

#include "buildtreepath.h"
#include "comptr.h"
#include "scriptedsink.h"
#include "testframe.h"
#include "testsource.h"
#include "videotype.h"

struct TestGraph {
    CInterfacePtr<IGraphBuilder> graph;
    CInterfacePtr<IMediaControl> control;
    CTestSource* source = nullptr;  // one reference
    // Shared with the filler on the streaming thread.
    std::atomic<int32_t> delivery{TEST_DELIVER_FRAMES};
};

extern "C" {

int32_t TestGraphCreate(int32_t width, int32_t height, int32_t sampleRows, TestGraph** graph) {
    *graph = nullptr;
    TestGraph* made = new (std::nothrow) TestGraph;
    if (!made) return E_OUTOFMEMORY;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  made->graph.PPV());
    if (SUCCEEDED(hr)) hr = made->graph->QueryInterface(IID_IMediaControl, made->control.PPV());
    TestSourceConfig config;
    config.frameLimit = -1;
    config.frameIntervalMs = 10;
    // The filler keeps this bare address, which stays good only until the TestGraph is deleted.
    std::atomic<int32_t>* delivery = &made->delivery;
    config.filler = [delivery](IMediaSample* sample, LONG) {
        // Held back in short steps, so that a stop is never blocked for long.
        while (delivery->load() == TEST_DELIVER_HOLD) Sleep(5);
        if (delivery->load() == TEST_DELIVER_SHORT) {
            sample->SetActualDataLength(sample->GetActualDataLength() / 2);
        }
        return S_OK;
    };
    // The image size stays the picture's: a smaller one names no row layout
    // of it, which the sink refuses.
    CMediaType type = MakeYuy2Type(width, height);
    // YUY2 takes two bytes a pixel: a width of 640 with 240 sample rows gives 640 * 2 * 240 =
    // 307200 bytes, whatever the picture's height.
    type.SetSampleSize(static_cast<ULONG>(width) * 2 * static_cast<ULONG>(sampleRows));
    if (SUCCEEDED(hr)) hr = CTestSource::Create(type, config, &made->source);
    if (SUCCEEDED(hr)) hr = made->graph->AddFilter(made->source->Filter(), L"Test source");
    if (FAILED(hr)) {
        // Copes with a half-built graph, as control and source may still be null here.
        TestGraphFree(made);
        return hr;
    }
    *graph = made;
    return S_OK;
}

int32_t TestGraphAddSink(TestGraph* graph, IUnknown* sink) {
    CInterfacePtr<IBaseFilter> filter;
    HRESULT hr = sink->QueryInterface(IID_IBaseFilter, filter.PPV());
    if (SUCCEEDED(hr)) hr = graph->graph->AddFilter(filter.Get(), L"Tavrin sink");
    return hr;
}

IUnknown* TestGraphSourcePin(TestGraph* graph) { return graph->source->OutputPin(); }

int32_t TestGraphRun(TestGraph* graph) {
    const HRESULT hr = graph->control->Run();
    // Run may answer S_FALSE while the graph is still on its way to running; that counts as
    // success, so callers can compare with 0.
    return FAILED(hr) ? hr : S_OK;
}

void TestGraphSetDelivery(TestGraph* graph, int32_t delivery) { graph->delivery = delivery; }

void TestGraphFree(TestGraph* graph) {
    if (!graph) return;
    // Ends a hold first: the filler would otherwise keep looping, and Stop could wait for it
    // without end.
    graph->delivery = TEST_DELIVER_FRAMES;
    if (graph->control) graph->control->Stop();
    graph->control.Release();
    graph->graph.Release();
    // This is our own reference from Create, apart from the one the graph took in AddFilter.
    if (graph->source) graph->source->Filter()->Release();
    delete graph;
}

IUnknown* TestScriptedSink(int32_t answer) {
    return new (std::nothrow) CScriptedSink(answer);
}

int32_t TestFrameRead(const uint8_t* pixels, int32_t bytes, int32_t* index) {
    LONG found = -1;
    const bool intact = ReadTestFrame(pixels, bytes, &found);
    *index = found;
    return intact ? 1 : 0;
}

const char* TestModulePath(void) {
    static const std::string path = [] {
        const std::wstring wide = BuildTreePath(TAVRIN_MODULE_FILE);
        // Narrows character by character, which keeps a path intact only while it is plain ASCII.
        return std::string(wide.begin(), wide.end());
    }();
    // The string is static, so the pointer stays valid after the return and the caller must not
    // free it.
    return path.c_str();
}

}  // extern "C"
