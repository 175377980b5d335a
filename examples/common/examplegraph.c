/*
 * Builds and runs the DirectShow graph that feeds a sink, and turns the command line into UTF-8
 * arguments and back into wide paths. ExampleGraphBuild puts a source into the graph, an AVI file
 * or a capture device, and keeps its output pin and picture size in ExampleGraph; ExampleGraphAdd,
 * ExampleGraphRun and ExampleGraphFree then work on that struct. COM must be initialised on the
 * calling thread first. With a file, a second thread shares the struct and seeks back at each end
 * of the stream, so the struct must outlive it. Build, add and run print their own failures and
 * return 0.
 */
#include "examplegraph.h"

#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void PrintFailure(const char* what, HRESULT hr) {
    fprintf(stderr, "%s (HRESULT 0x%08lX)\n", what, (unsigned long)hr);
}

/* The first call only measures, and the length -1 makes it count the terminator: a single "é"
   needs 3 bytes. The caller frees the result, which is NULL when measuring, allocating or
   converting fails. */
static char* Utf8FromWide(const wchar_t* text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    char* utf8 = bytes > 0 ? (char*)malloc((size_t)bytes) : NULL;
    if (utf8 && WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, bytes, NULL, NULL) != bytes) {
        free(utf8);
        utf8 = NULL;
    }
    return utf8;
}

/* The reverse of Utf8FromWide, with the same two passes. The count is in wide characters, hence
   the multiplication: "C:\a" gives 5 with its terminator, which is 10 bytes. The caller frees the
   result. */
wchar_t* ExampleWide(const char* text) {
    const int count = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
    wchar_t* wide = count > 0 ? (wchar_t*)malloc((size_t)count * sizeof(wchar_t)) : NULL;
    if (wide && MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, count) != count) {
        free(wide);
        wide = NULL;
    }
    return wide;
}

char** ExampleArguments(int* count) {
    /* The wide command line is read so that paths outside the process's ANSI code page survive.
       This call also sets *count. */
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), count);
    if (!wide) return NULL;
    char** arguments = (char**)calloc((size_t)*count, sizeof(char*));
    int converted = 0;
    /* The loop stops at the first string that fails, so converted is also the number of strings to
       free: if the second of three fails, it is 1. */
    while (arguments && converted < *count && (arguments[converted] = Utf8FromWide(wide[converted]))) {
        ++converted;
    }
    /* The wide strings and their pointer array are one block, so a single LocalFree releases them
       all. */
    LocalFree(wide);
    if (arguments && converted < *count) {
        ExampleFreeArguments(arguments, converted);
        arguments = NULL;
    }
    if (!arguments) fprintf(stderr, "cannot read the command line\n");
    return arguments;
}

void ExampleFreeArguments(char** arguments, int count) {
    /* A null array skips the loop, and free accepts null, so callers need no test. */
    for (int i = 0; arguments && i < count; ++i) free(arguments[i]);
    free(arguments);
}

/* Both results point into arguments and are not copies, so the array must not be freed while they
   are in use. */
int ExampleSourceOptions(int count, char** arguments, const char* program,
                         const char** modulePath, const char** videoPath) {
    int usable = 1;
    *modulePath = NULL;
    *videoPath = NULL;
    for (int i = 1; i < count; ++i) {
        /* A trailing --module without a value fails this test, and its dash fails the next one, so
           it ends in the usage text. So does a second video path. */
        if (strcmp(arguments[i], "--module") == 0 && i + 1 < count) {
            *modulePath = arguments[++i];
        } else if (arguments[i][0] != '-' && !*videoPath) {
            *videoPath = arguments[i];
        } else {
            usable = 0;
        }
    }
    if (!usable) fprintf(stderr, "usage: %s [--module PATH\\Tavrin.ax] [VIDEO.avi]\n", program);
    return usable;
}

/* Frees a media type as an enumerator hands it out: the format block, the optional interface, then
   the struct itself. */
static void FreeMediaType(AM_MEDIA_TYPE* type) {
    if (type->cbFormat) CoTaskMemFree(type->pbFormat);
    if (type->pUnk) IUnknown_Release(type->pUnk);
    CoTaskMemFree(type);
}

/* The picture size of the pin's first YUY2 type, else of its first video
 * type; 0 when it proposes no video type with a VIDEOINFOHEADER. */
static int VideoSize(IPin* pin, int32_t* width, int32_t* height) {
    IEnumMediaTypes* types = NULL;
    int found = 0;
    if (FAILED(IPin_EnumMediaTypes(pin, &types))) return 0;
    /* found is a rank: 0 for nothing yet, 1 for some video type, 2 for YUY2, which ends the
       search. With RGB24 at 640x480 listed before YUY2 at 320x240, the result is 320x240. */
    for (AM_MEDIA_TYPE* type = NULL; found < 2 && IEnumMediaTypes_Next(types, 1, &type, NULL) == S_OK;) {
        /* The format block may be read as a VIDEOINFOHEADER only when its format GUID, pointer and
           length all agree. */
        if (IsEqualGUID(&type->majortype, &MEDIATYPE_Video) &&
            IsEqualGUID(&type->formattype, &FORMAT_VideoInfo) && type->pbFormat &&
            type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
            const int yuy2 = IsEqualGUID(&type->subtype, &MEDIASUBTYPE_YUY2);
            if (!found || yuy2) {
                /* A negative biHeight marks top-down rows, so only its magnitude is the picture's
                   height: -480 becomes 480. */
                const BITMAPINFOHEADER* bitmap = &((const VIDEOINFOHEADER*)type->pbFormat)->bmiHeader;
                *width = bitmap->biWidth;
                *height = bitmap->biHeight < 0 ? -bitmap->biHeight : bitmap->biHeight;
                found = yuy2 ? 2 : 1;
            }
        }
        /* The sizes have been copied out by now, so the type is released whether or not it was
           chosen. */
        FreeMediaType(type);
    }
    IEnumMediaTypes_Release(types);
    return found != 0;
}

/* The filter's first pin of direction; with video, the first that also
 * proposes a video type, whose size goes into video. Null when none is. */
static IPin* FindPin(IBaseFilter* filter, PIN_DIRECTION direction, ExampleGraph* video) {
    IEnumPins* pins = NULL;
    IPin* found = NULL;
    if (FAILED(IBaseFilter_EnumPins(filter, &pins))) return NULL;
    for (IPin* pin = NULL; !found && IEnumPins_Next(pins, 1, &pin, NULL) == S_OK;) {
        PIN_DIRECTION pinDirection;
        /* The direction is tested first, so VideoSize runs only on pins of the wanted direction
           and others cannot write a size into video. */
        if (SUCCEEDED(IPin_QueryDirection(pin, &pinDirection)) && pinDirection == direction &&
            (!video || VideoSize(pin, &video->width, &video->height))) {
            /* The reference from the enumerator passes to the caller, who must release the pin;
               pins that do not match are released at once. */
            found = pin;
        } else {
            IPin_Release(pin);
        }
    }
    IEnumPins_Release(pins);
    return found;
}

/* The AVI file's source filter and the AVI splitter behind it; the splitter
 * goes to *source. */
static int AddFileSource(IGraphBuilder* graph, const char* videoPath, IBaseFilter** source) {
    wchar_t* path = ExampleWide(videoPath);
    IBaseFilter* file = NULL;
    /* A path that cannot be converted is reported as E_OUTOFMEMORY, so one failure branch serves
       both cases. */
    HRESULT hr = path ? IGraphBuilder_AddSourceFilter(graph, path, L"File source", &file) : E_OUTOFMEMORY;
    free(path);
    if (FAILED(hr)) {
        fprintf(stderr, "cannot open %s as a media file (HRESULT 0x%08lX)\n", videoPath,
                (unsigned long)hr);
        return 0;
    }
    hr = CoCreateInstance(&CLSID_AviSplitter, NULL, CLSCTX_INPROC_SERVER, &IID_IBaseFilter,
                          (void**)source);
    if (SUCCEEDED(hr)) hr = IGraphBuilder_AddFilter(graph, *source, L"AVI splitter");
    /* Each step runs only if the one before it gave something, so a missing pin falls through to
       the releases below. */
    IPin* fileOut = SUCCEEDED(hr) ? FindPin(file, PINDIR_OUTPUT, NULL) : NULL;
    IPin* splitterIn = fileOut ? FindPin(*source, PINDIR_INPUT, NULL) : NULL;
    if (splitterIn) hr = IGraphBuilder_ConnectDirect(graph, fileOut, splitterIn, NULL);
    if (splitterIn) IPin_Release(splitterIn);
    if (fileOut) IPin_Release(fileOut);
    /* The graph holds its own reference to the filter, so this one can go. */
    IBaseFilter_Release(file);
    /* hr may still be a success when a pin was not found, so splitterIn is tested as well and
       E_UNEXPECTED is printed in place of a success code. *source may be set even so;
       ExampleGraphBuild releases it. */
    if (FAILED(hr) || !splitterIn) {
        fprintf(stderr, "%s is no AVI file the system's AVI splitter reads (HRESULT 0x%08lX)\n",
                videoPath, (unsigned long)(FAILED(hr) ? hr : E_UNEXPECTED));
        return 0;
    }
    return 1;
}

/* The first video capture device the system lists, into *source. */
static int AddCaptureDevice(IGraphBuilder* graph, IBaseFilter** source) {
    ICreateDevEnum* devices = NULL;
    IEnumMoniker* monikers = NULL;
    IMoniker* moniker = NULL;
    HRESULT hr = CoCreateInstance(&CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER,
                                  &IID_ICreateDevEnum, (void**)&devices);
    if (SUCCEEDED(hr)) {
        hr = ICreateDevEnum_CreateClassEnumerator(devices, &CLSID_VideoInputDeviceCategory, &monikers, 0);
        ICreateDevEnum_Release(devices);
    }
    /* An empty device category gives S_FALSE and no enumerator. That is a success code, so
       SUCCEEDED would let a null enumerator through; Next likewise returns S_FALSE when it has no
       device. */
    if (hr == S_OK) {
        hr = IEnumMoniker_Next(monikers, 1, &moniker, NULL);
        IEnumMoniker_Release(monikers);
    }
    if (hr != S_OK) {
        fprintf(stderr, "no video capture device found; name an AVI file instead\n");
        return 0;
    }
    hr = IMoniker_BindToObject(moniker, NULL, NULL, &IID_IBaseFilter, (void**)source);
    IMoniker_Release(moniker);
    if (SUCCEEDED(hr)) hr = IGraphBuilder_AddFilter(graph, *source, L"Capture device");
    if (FAILED(hr)) {
        PrintFailure("cannot open the video capture device", hr);
        return 0;
    }
    return 1;
}

int ExampleGraphBuild(const char* videoPath, ExampleGraph* graph) {
    /* Zeroed first, so that ExampleGraphFree can be called after a failure at any later step. */
    ZeroMemory(graph, sizeof(*graph));
    HRESULT hr = CoCreateInstance(&CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER,
                                  &IID_IGraphBuilder, (void**)&graph->graph);
    if (FAILED(hr)) {
        PrintFailure("cannot make a filter graph", hr);
        return 0;
    }
    IBaseFilter* source = NULL;
    /* Only a file has an end to rewind from; a capture device runs without the extra thread. */
    graph->loops = videoPath != NULL;
    int built = videoPath ? AddFileSource(graph->graph, videoPath, &source)
                          : AddCaptureDevice(graph->graph, &source);
    /* Passing graph makes FindPin require a video type and store its size in the graph along with
       the pin. */
    if (built && !(graph->sourcePin = FindPin(source, PINDIR_OUTPUT, graph))) {
        fprintf(stderr, "the source has no video output pin with a VIDEOINFOHEADER type\n");
        built = 0;
    }
    /* Released on success and failure alike, since a filter that was added is kept alive by the
       graph. */
    if (source) IBaseFilter_Release(source);
    return built;
}

int ExampleGraphAdd(ExampleGraph* graph, IUnknown* filter) {
    IBaseFilter* baseFilter = NULL;
    HRESULT hr = IUnknown_QueryInterface(filter, &IID_IBaseFilter, (void**)&baseFilter);
    if (SUCCEEDED(hr)) {
        hr = IGraphBuilder_AddFilter(graph->graph, baseFilter, L"Tavrin sink");
        /* The graph took its own reference; the caller's reference to filter is left as it was. */
        IBaseFilter_Release(baseFilter);
    }
    if (FAILED(hr)) PrintFailure("cannot add the sink to the graph", hr);
    return SUCCEEDED(hr);
}

/* The rewinder: on each end of the stream, back to the start. */
static DWORD WINAPI Rewind(void* context) {
    ExampleGraph* graph = (ExampleGraph*)context;
    IMediaEvent* events = NULL;
    IMediaSeeking* seeking = NULL;
    /* The stop event comes first because the wait reports the lowest signalled index: when both
       are set, stopping wins. */
    HANDLE waits[2] = {graph->stop, NULL};
    /* COM is initialised per thread, so the caller's initialisation does not cover this one. */
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    HRESULT hr = IGraphBuilder_QueryInterface(graph->graph, &IID_IMediaEvent, (void**)&events);
    if (SUCCEEDED(hr)) hr = IGraphBuilder_QueryInterface(graph->graph, &IID_IMediaSeeking, (void**)&seeking);
    if (SUCCEEDED(hr)) hr = IMediaEvent_GetEventHandle(events, (OAEVENT*)&waits[1]);
    /* Only the second handle, the graph's event, keeps the loop going; the stop event or a failed
       wait ends it. That handle belongs to the graph and is not closed here. */
    while (SUCCEEDED(hr) && WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        long code;
        LONG_PTR first, second;
        /* One signal can stand for several queued events, so the queue is emptied with a zero
           timeout before waiting again. */
        while (IMediaEvent_GetEvent(events, &code, &first, &second, 0) == S_OK) {
            if (code == EC_COMPLETE) {
                LONGLONG start = 0;
                /* The graph keeps running after EC_COMPLETE, so moving to position 0 is enough to
                   play on. The stop position is left unchanged. */
                IMediaSeeking_SetPositions(seeking, &start, AM_SEEKING_AbsolutePositioning, NULL,
                                           AM_SEEKING_NoPositioning);
            }
            /* Events of other kinds may carry allocated parameters too, so each one fetched is
               freed. */
            IMediaEvent_FreeEventParams(events, code, first, second);
        }
    }
    if (FAILED(hr)) PrintFailure("cannot play the file in a loop", hr);
    if (seeking) IMediaSeeking_Release(seeking);
    if (events) IMediaEvent_Release(events);
    CoUninitialize();
    return 0;
}

int ExampleGraphRun(ExampleGraph* graph) {
    enum { kStartMs = 10000 };
    if (graph->loops) {
        /* A manual-reset event, initially unset: once ExampleGraphFree sets it, it stays set. */
        graph->stop = CreateEventW(NULL, TRUE, FALSE, NULL);
        graph->rewinder = graph->stop ? CreateThread(NULL, 0, Rewind, graph, 0, NULL) : NULL;
        if (!graph->rewinder) {
            fprintf(stderr, "cannot start the thread that plays the file in a loop (error %lu)\n",
                    GetLastError());
            /* The event may exist already; it stays in the struct for ExampleGraphFree to close. */
            return 0;
        }
    }
    IMediaControl* control = NULL;
    HRESULT hr = IGraphBuilder_QueryInterface(graph->graph, &IID_IMediaControl, (void**)&control);
    if (SUCCEEDED(hr)) hr = IMediaControl_Run(control);
    OAFilterState state = State_Stopped;
    /* Run may return before the filters have changed state, so this waits up to 10 seconds for the
       result. */
    if (SUCCEEDED(hr)) hr = IMediaControl_GetState(control, kStartMs, &state);
    if (control) IMediaControl_Release(control);
    /* When the calls succeeded but the state is not running, hr holds no error, so
       VFW_E_TIME_EXPIRED is printed instead. */
    if (FAILED(hr) || state != State_Running) {
        PrintFailure("the graph does not run", FAILED(hr) ? hr : VFW_E_TIME_EXPIRED);
        return 0;
    }
    return 1;
}

void ExampleGraphFree(ExampleGraph* graph) {
    /* The thread is stopped and joined before anything else, because it uses the stop event, the
       graph and this struct. */
    if (graph->rewinder) {
        SetEvent(graph->stop);
        WaitForSingleObject(graph->rewinder, INFINITE);
        CloseHandle(graph->rewinder);
    }
    if (graph->stop) CloseHandle(graph->stop);
    if (graph->graph) {
        IMediaControl* control = NULL;
        if (SUCCEEDED(IGraphBuilder_QueryInterface(graph->graph, &IID_IMediaControl, (void**)&control))) {
            /* The graph is stopped while the source pin and the graph are still held; their
               releases follow. */
            IMediaControl_Stop(control);
            IMediaControl_Release(control);
        }
    }
    if (graph->sourcePin) IPin_Release(graph->sourcePin);
    if (graph->graph) IGraphBuilder_Release(graph->graph);
    /* Clearing the struct makes a second call find nothing to release. */
    ZeroMemory(graph, sizeof(*graph));
}

void ExamplePrintFrame(const TavrinFrame* frame) {
    /* frame->pixels: frame->height rows of frame->rowBytes bytes of YUY2;
     * fewer rows than the channel's layout when the frame is cut. */
    printf("frame %lu: %ldx%ld, %ld bytes a row, %lu us after its request%s\n",
           (unsigned long)frame->frameCounter, (long)frame->width, (long)frame->height,
           (long)frame->rowBytes, (unsigned long)frame->latencyUs,
           (frame->flags & TAVRIN_FRAME_CUT) ? ", cut" : "");
    /* Flushed so that each frame's line appears at once even when the output goes to a pipe or
       file. */
    fflush(stdout);
}

/* step completes the sentence "cannot ...", so it should read like "open the region". Call this
   right after the step, before another call on the channel can change the text. */
int ExampleSucceeded(const TavrinChannel* channel, TavrinStatus status, const char* step) {
    if (status == TAVRIN_OK) return 1;
    const char* text = NULL;
    /* A null channel makes TavrinGetLastError fail, and the message is then printed with an empty
       text. */
    if (TavrinGetLastError(channel, &text) != TAVRIN_OK || !text) text = "";
    fprintf(stderr, "cannot %s (status %ld): %s\n", step, (long)status, text);
    return 0;
}
