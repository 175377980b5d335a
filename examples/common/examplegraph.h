/* What the examples share around the consumer library: a filter graph with a
 * video source (an uncompressed AVI file through the system's AVI splitter,
 * played in a loop, or the first video capture device), the arguments they take, and the
 * report of a failed call. Each function prints what went wrong to stderr. */
#ifndef EXAMPLEGRAPH_H
#define EXAMPLEGRAPH_H

#define COBJMACROS
#include <windows.h>
#include <dshow.h>

#include <stdint.h>

#include "tavrinconsumer.h"

typedef struct ExampleGraph {
    IGraphBuilder* graph;
    IPin* sourcePin; /* the source's video output pin */
    int32_t width;   /* the picture size the channel is named with: that of */
    int32_t height;  /* the pin's first YUY2 type, else of its first video type */
    int loops;       /* a file: played again from its start whenever it ends */
    HANDLE rewinder; /* the thread that does that while the graph runs */
    HANDLE stop;     /* ends that thread */
} ExampleGraph;

/* The command line as UTF-8 strings: arguments[0] is the program. Null when
 * it cannot be read; free it with ExampleFreeArguments. */
char** ExampleArguments(int* count);
void ExampleFreeArguments(char** arguments, int count);
/* text (UTF-8) as a UTF-16 string to free, for Windows' wide functions; null
 * when it cannot be converted. */
wchar_t* ExampleWide(const char* text);
/* The examples' options, [--module PATH\Tavrin.ax] [VIDEO.avi], into
 * *modulePath and *videoPath (null when not given). 0, after printing the
 * usage of program, for any other argument. */
int ExampleSourceOptions(int count, char** arguments, const char* program,
                         const char** modulePath, const char** videoPath);

/* Builds the graph around the AVI file at videoPath (UTF-8), or around the
 * first video capture device when videoPath is null. 1 on success. */
int ExampleGraphBuild(const char* videoPath, ExampleGraph* graph);
/* Adds a filter (the sink) to the graph, which holds a reference while it lives. */
int ExampleGraphAdd(ExampleGraph* graph, IUnknown* filter);
/* Runs the graph and waits until it runs, so that the sink has made its
 * region. The sink takes samples as they come, so a file's frames pass as
 * fast as they are read: a file then plays again whenever it ends. */
int ExampleGraphRun(ExampleGraph* graph);
/* Stops the graph and releases it with everything it holds; null parts are allowed. */
void ExampleGraphFree(ExampleGraph* graph);

/* Prints one line about a frame that TavrinWaitFrame filled. */
void ExamplePrintFrame(const TavrinFrame* frame);

/* 1 when status is TAVRIN_OK; else prints step and the channel's last error. */
int ExampleSucceeded(const TavrinChannel* channel, TavrinStatus status, const char* step);

#endif /* EXAMPLEGRAPH_H */
