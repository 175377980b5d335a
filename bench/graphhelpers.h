#pragma once
// Small helpers for building and driving filter graphs in the Wine runtime.

#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <vfwmsgs.h>

#include <string>

// The first pin of the filter pointing in dir, with a reference; null if none.
IPin* FindPin(IBaseFilter* filter, PIN_DIRECTION dir);

// Adds both filters to the graph (when not already in it) and connects the
// first output pin of `from` directly to the first input pin of `to`.
HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to);

// Takes the graph's clock away, so that no renderer waits for a sample's time.
HRESULT RemoveClock(IGraphBuilder* graph);

// Runs the graph and waits until it runs; stops it and waits until stopped.
HRESULT RunGraph(IGraphBuilder* graph);
HRESULT StopGraph(IGraphBuilder* graph);

// "what failed (0x........)"
std::string DescribeFailure(const char* what, HRESULT hr);
