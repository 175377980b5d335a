/* A real filter graph for the C test of the consumer library, from a helper
 * DLL in C++ on the test source: a YUY2 source whose frames the test can
 * hold back or cut short, in samples that may hold fewer rows than the
 * picture, with the sink the test made added to it. */
#ifndef TESTGRAPH_H
#define TESTGRAPH_H

#include <stdint.h>
#include <unknwn.h>

#ifdef TESTGRAPH_BUILD
#define TESTGRAPH_API __declspec(dllexport)
#else
#define TESTGRAPH_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TestGraph TestGraph;

/* How the source delivers its frames. */
#define TEST_DELIVER_FRAMES 0 /* whole numbered test frames, one every 10 ms */
#define TEST_DELIVER_SHORT 1  /* samples whose data length is half a picture */
#define TEST_DELIVER_HOLD 2   /* nothing, until delivery is set again */

/* A graph with the test source for YUY2 video of width x height, proposed
 * with fixed-size samples of sampleRows rows (height for whole pictures); COM
 * must be initialised. 0 on success, else the HRESULT. */
TESTGRAPH_API int32_t TestGraphCreate(int32_t width, int32_t height, int32_t sampleRows,
                                      TestGraph** graph);
/* Adds the sink to the graph, which keeps a reference while it lives. */
TESTGRAPH_API int32_t TestGraphAddSink(TestGraph* graph, IUnknown* sink);
/* The source's output pin; the graph holds the reference. */
TESTGRAPH_API IUnknown* TestGraphSourcePin(TestGraph* graph);
TESTGRAPH_API int32_t TestGraphRun(TestGraph* graph);
TESTGRAPH_API void TestGraphSetDelivery(TestGraph* graph, int32_t delivery);
/* Stops the graph and releases it with every filter reference it holds. */
TESTGRAPH_API void TestGraphFree(TestGraph* graph);

/* A stand-in sink, with one reference for the caller, whose
 * IFileSinkFilter::SetFileName answers answer. */
TESTGRAPH_API IUnknown* TestScriptedSink(int32_t answer);

/* 1 when bytes at pixels hold an undamaged test frame; *index is its number. */
TESTGRAPH_API int32_t TestFrameRead(const uint8_t* pixels, int32_t bytes, int32_t* index);
/* The built module Tavrin.ax, as a Windows path. */
TESTGRAPH_API const char* TestModulePath(void);

#ifdef __cplusplus
}
#endif

#endif /* TESTGRAPH_H */
