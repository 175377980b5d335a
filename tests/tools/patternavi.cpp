/*
 * Builds a DirectShow graph that records the test pattern into an AVI file and runs it to its end.
 * The order of the steps matters: the filters are created and added, the mux is set to interleave,
 * the pins are connected starting from the writer, the clock is taken away, and only then does the
 * graph run. The first step that fails ends the function with its HRESULT and a text in error. The
 * calling thread must have COM initialised already.
 */
#include "patternavi.h"

#include <control.h>
#include <uuids.h>

#include "comptr.h"
#include "errortext.h"
#include "framefeed.h"
#include "patternsource.h"
#include "streamfilewriter.h"

HRESULT RecordPatternAvi(const std::wstring& path, LONG width, LONG height, unsigned long frames,
                         std::string& error) {
    // Fills error and hands the same HRESULT back, so each failing step can leave in one
    // statement.
    const auto fail = [&error](HRESULT hr, const std::string& what) {
        error = what + ": " + DescribeHResult(hr);
        return hr;
    };
    CInterfacePtr<IGraphBuilder> graph;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGraphBuilder, graph.PPV());
    if (FAILED(hr)) return fail(hr, "no filter graph");

    CPatternSettings settings;
    settings.width = width;
    settings.height = height;
    settings.pacing = CPatternPacing::Free;
    // The limit is what brings the stream to an end; the wait for completion further down depends
    // on it.
    settings.frameLimit = frames;
    CInterfacePtr<IBaseFilter> source, mux, writer;
    hr = CPatternSource::Create(settings, &source);
    if (SUCCEEDED(hr)) hr = graph->AddFilter(source.Get(), L"Pattern");
    if (FAILED(hr)) return fail(hr, "no pattern source");

    hr = CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, mux.PPV());
    if (SUCCEEDED(hr)) hr = graph->AddFilter(mux.Get(), L"AVI Mux");
    if (FAILED(hr)) return fail(hr, "no AVI Mux");
    // The runtime's mux writes interleaved files only.
    CInterfacePtr<IConfigInterleaving> interleaving;
    hr = mux->QueryInterface(IID_IConfigInterleaving, interleaving.PPV());
    if (SUCCEEDED(hr)) hr = interleaving->put_Mode(INTERLEAVE_FULL);
    if (FAILED(hr)) return fail(hr, "cannot set the mux's interleaving");

    hr = CStreamFileWriter::Create(path, &writer);
    if (SUCCEEDED(hr)) hr = graph->AddFilter(writer.Get(), L"Writer");
    if (FAILED(hr)) return fail(hr, "no writer");

    // The mux's output first: connecting it reconnects a connected input,
    // which the runtime's mux does not survive.
    CInterfacePtr<IPin> sourceOut, muxIn, muxOut, writerIn;
    FindFirstPin(source.Get(), PINDIR_OUTPUT, &sourceOut);
    FindFirstPin(mux.Get(), PINDIR_INPUT, &muxIn);
    FindFirstPin(mux.Get(), PINDIR_OUTPUT, &muxOut);
    FindFirstPin(writer.Get(), PINDIR_INPUT, &writerIn);
    // The four searches are not checked one by one; a pin that was not found shows up here as an
    // empty pointer.
    if (!sourceOut || !muxIn || !muxOut || !writerIn) return fail(E_UNEXPECTED, "missing pins");
    // ConnectDirect puts no other filter in between, so no converter can slip in and change the
    // recorded format.
    hr = graph->ConnectDirect(muxOut.Get(), writerIn.Get(), nullptr);
    if (FAILED(hr)) return fail(hr, "cannot connect the mux to the writer");
    hr = graph->ConnectDirect(sourceOut.Get(), muxIn.Get(), nullptr);
    if (FAILED(hr)) return fail(hr, "cannot connect the pattern to the mux");

    CInterfacePtr<IMediaFilter> timing;
    // Without a reference clock the graph does not wait for presentation times and records as fast
    // as it can. A failure here is not treated as an error.
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaFilter, timing.PPV()))) timing->SetSyncSource(nullptr);
    CInterfacePtr<IMediaControl> control;
    CInterfacePtr<IMediaEvent> events;
    hr = graph->QueryInterface(IID_IMediaControl, control.PPV());
    if (SUCCEEDED(hr)) hr = graph->QueryInterface(IID_IMediaEvent, events.PPV());
    if (SUCCEEDED(hr)) hr = control->Run();
    if (FAILED(hr)) return fail(hr, "cannot run the recording graph");
    long code = 0;
    hr = events->WaitForCompletion(60000, &code);
    // Stops the graph before the result is looked at, so that a timeout or an abort does not leave
    // it running.
    control->Stop();
    if (FAILED(hr) || code != EC_COMPLETE) {
        error = FormatText("the recording did not complete (event %ld): ", code) + DescribeHResult(hr);
        // The wait itself can succeed with an event other than EC_COMPLETE. hr is then a success
        // code, and E_FAIL takes its place so that the caller does not mistake an aborted
        // recording for a finished one.
        return FAILED(hr) ? hr : E_FAIL;
    }
    return S_OK;
}
