/* A minimal consumer of the Tavrin sink through the TavrinConsumer library:
 * a filter graph with a video source, the sink added to it, the frame channel
 * named, the source connected to the sink, the graph run and five frames read.
 *
 * usage: minimal-consumer [--module PATH\Tavrin.ax] [VIDEO.avi]
 *   VIDEO.avi  an uncompressed AVI file; without it, the first video capture
 *              device the system lists
 *   --module   load the sink from this module file instead of creating the
 *              registered class
 * Exit status 0 when every frame came, 1 when a step failed (it says which
 * and why on stderr), 2 for a wrong command line. */
#include <stdio.h>

#include "examplegraph.h"
#include "tavrinconsumer.h"

enum { kFrames = 5, kWaitMs = 5000 };

/* The library's order of calls, from a new channel to the frames. */
static int ReadFrames(TavrinChannel* channel, ExampleGraph* source, const char* modulePath) {
    IUnknown* sink = NULL;
    TavrinVideoFormat format = {sizeof(TavrinVideoFormat), source->width, source->height};
    TavrinFrame frame = {sizeof(TavrinFrame)};
    int ok = ExampleSucceeded(channel, TavrinCreateSink(channel, modulePath, &sink), "create the sink") &&
             ExampleSucceeded(channel, TavrinCreateChannel(channel), "create the channel") &&
             ExampleGraphAdd(source, sink) &&
             ExampleSucceeded(channel, TavrinNameChannel(channel, sink, &format), "name the channel") &&
             ExampleSucceeded(channel, TavrinConnectSink(channel, sink, (IUnknown*)source->sourcePin),
                              "connect the source to the sink") &&
             ExampleGraphRun(source) &&
             ExampleSucceeded(channel, TavrinOpenRegion(channel), "open the region");
    for (int i = 0; ok && i < kFrames; ++i) {
        ok = ExampleSucceeded(channel, TavrinRequestFrame(channel), "request a frame") &&
             ExampleSucceeded(channel, TavrinWaitFrame(channel, kWaitMs, NULL, &frame),
                              "wait for the frame");
        if (ok) ExamplePrintFrame(&frame);
    }
    if (ok) printf("read %d frames of %ldx%ld\n", kFrames, (long)format.width, (long)format.height);
    /* The graph holds the sink: stop and release it first, then the sink. */
    ExampleGraphFree(source);
    if (sink) IUnknown_Release(sink);
    return ok;
}

int main(void) {
    int count = 0;
    char** arguments = ExampleArguments(&count);
    if (!arguments) return 1;
    const char* modulePath = NULL;
    const char* videoPath = NULL;
    if (!ExampleSourceOptions(count, arguments, "minimal-consumer", &modulePath, &videoPath)) {
        ExampleFreeArguments(arguments, count);
        return 2;
    }

    /* COM on this thread for the graph, TavrinCreateSink, TavrinNameChannel
     * and TavrinConnectSink. */
    HRESULT hr = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    if (FAILED(hr)) {
        fprintf(stderr, "cannot initialise COM (HRESULT 0x%08lX)\n", (unsigned long)hr);
        ExampleFreeArguments(arguments, count);
        return 1;
    }
    TavrinChannel* channel = NULL;
    ExampleGraph source;
    int ok = ExampleGraphBuild(videoPath, &source) &&
             ExampleSucceeded(NULL, TavrinNewChannel(&channel), "make a channel") &&
             ReadFrames(channel, &source, modulePath);
    ExampleGraphFree(&source);
    /* Closes the channel and removes its working folder. */
    TavrinFreeChannel(channel);
    CoUninitialize();
    ExampleFreeArguments(arguments, count);
    return ok ? 0 : 1;
}
