/* A reader in a second process. This program, the owner, builds the graph,
 * names the frame channel on the sink and runs the graph, as minimal-consumer
 * does; then it starts itself again as the reader, hands it the channel's
 * base name and layout on the command line, and keeps the graph running until
 * the reader is done. The reader attaches to the channel by that name, opens
 * the sink's region and reads five frames, and stops waiting when the owner
 * ends.
 *
 * usage: second-process-reader [--module PATH\Tavrin.ax] [VIDEO.avi]
 *   (the options as for minimal-consumer). The reader's command line, which
 *   the owner makes: --reader OWNER_PROCESS_ID BASE_NAME WIDTH HEIGHT ROW_BYTES
 * Exit status 0 when the reader read every frame, 1 when a step failed in
 * either process (it says which and why on stderr), 2 for a wrong command line. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "examplegraph.h"
#include <strsafe.h>
#include "tavrinconsumer.h"

enum { kFrames = 5, kWaitMs = 5000 };

/* The reader's side: a channel attached by name, no graph, no COM. */
static int RunReader(int count, char** arguments) {
    if (count != 7) {
        fprintf(stderr, "usage: second-process-reader --reader OWNER_PROCESS_ID BASE_NAME WIDTH "
                        "HEIGHT ROW_BYTES\n");
        return 2;
    }
    const char* baseName = arguments[3];
    TavrinLayout layout = {sizeof(TavrinLayout), atoi(arguments[4]), atoi(arguments[5]),
                           atoi(arguments[6])};
    /* A process handle is signalled when the process ends: the wait's interrupt. */
    HANDLE owner = OpenProcess(SYNCHRONIZE, FALSE, strtoul(arguments[2], NULL, 10));
    if (!owner) {
        fprintf(stderr, "reader: the owner's process is gone (error %lu)\n", GetLastError());
        return 1;
    }
    TavrinChannel* channel = NULL;
    TavrinFrame frame = {sizeof(TavrinFrame)};
    int ok = ExampleSucceeded(NULL, TavrinNewChannel(&channel), "make a channel") &&
             ExampleSucceeded(channel, TavrinAttachChannel(channel, baseName, &layout),
                              "attach to the owner's channel") &&
             ExampleSucceeded(channel, TavrinOpenRegion(channel), "open the region");
    for (int i = 0; ok && i < kFrames; ++i) {
        ok = ExampleSucceeded(channel, TavrinRequestFrame(channel), "request a frame");
        const TavrinStatus status = ok ? TavrinWaitFrame(channel, kWaitMs, owner, &frame) : TAVRIN_OK;
        if (status == TAVRIN_INTERRUPTED) {
            fprintf(stderr, "reader: the owner ended before the frames were read\n");
            ok = 0;
        } else if (ok && ExampleSucceeded(channel, status, "wait for the frame")) {
            printf("reader: ");
            ExamplePrintFrame(&frame);
        } else {
            ok = 0;
        }
    }
    if (ok) printf("reader: read %d frames of channel %s\n", kFrames, baseName);
    TavrinFreeChannel(channel);
    CloseHandle(owner);
    return ok ? 0 : 1;
}

/* Starts this program as the reader of the channel; its process handle, or
 * null. */
static HANDLE StartReader(const TavrinChannel* channel) {
    const char* baseName = NULL;
    TavrinLayout layout = {sizeof(TavrinLayout)};
    if (!ExampleSucceeded(channel, TavrinGetBaseName(channel, &baseName), "get the base name") ||
        !ExampleSucceeded(channel, TavrinGetLayout(channel, &layout), "get the layout")) {
        return NULL;
    }
    wchar_t self[MAX_PATH];
    const DWORD selfLength = GetModuleFileNameW(NULL, self, MAX_PATH);
    wchar_t* base = ExampleWide(baseName);
    const size_t size = wcslen(self) + (base ? wcslen(base) : 0) + 128;
    wchar_t* command = (wchar_t*)malloc(size * sizeof(wchar_t));
    PROCESS_INFORMATION process = {0};
    BOOL started = FALSE;
    if (selfLength > 0 && selfLength < MAX_PATH && base && command) {
        /* A base name holds no quote, and a path of a process's own no quote
         * either, so quotes around each are enough. */
        STARTUPINFOW startup = {sizeof(startup)};
        started = SUCCEEDED(StringCchPrintfW(command, size, L"\"%ls\" --reader %lu \"%ls\" %ld %ld %ld",
                                             self, GetCurrentProcessId(), base, (long)layout.width,
                                             (long)layout.height, (long)layout.rowBytes)) &&
                  CreateProcessW(self, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process);
    }
    if (!started) fprintf(stderr, "cannot start the reader (error %lu)\n", GetLastError());
    free(command);
    free(base);
    if (!started) return NULL;
    CloseHandle(process.hThread);
    return process.hProcess;
}

/* The owner's side: the graph and the named channel, kept until the reader ends. */
static int RunOwner(const char* modulePath, const char* videoPath) {
    TavrinChannel* channel = NULL;
    IUnknown* sink = NULL;
    HANDLE reader = NULL;
    ExampleGraph source;
    int ok = ExampleGraphBuild(videoPath, &source);
    TavrinVideoFormat format = {sizeof(TavrinVideoFormat), source.width, source.height};
    ok = ok && ExampleSucceeded(NULL, TavrinNewChannel(&channel), "make a channel") &&
         ExampleSucceeded(channel, TavrinCreateSink(channel, modulePath, &sink), "create the sink") &&
         ExampleSucceeded(channel, TavrinCreateChannel(channel), "create the channel") &&
         ExampleGraphAdd(&source, sink) &&
         ExampleSucceeded(channel, TavrinNameChannel(channel, sink, &format), "name the channel") &&
         ExampleSucceeded(channel, TavrinConnectSink(channel, sink, (IUnknown*)source.sourcePin),
                          "connect the source to the sink") &&
         ExampleGraphRun(&source) && (reader = StartReader(channel)) != NULL;
    if (ok) {
        /* The reader's waits each end within kWaitMs. */
        DWORD code = 1;
        WaitForSingleObject(reader, INFINITE);
        GetExitCodeProcess(reader, &code);
        CloseHandle(reader);
        ok = code == 0;
        if (!ok) fprintf(stderr, "the reader failed (exit status %lu)\n", code);
    }
    ExampleGraphFree(&source);
    if (sink) IUnknown_Release(sink);
    TavrinFreeChannel(channel);
    return ok;
}

int main(void) {
    int count = 0;
    char** arguments = ExampleArguments(&count);
    if (!arguments) return 1;
    int status = 2;
    const char* modulePath = NULL;
    const char* videoPath = NULL;
    if (count > 1 && strcmp(arguments[1], "--reader") == 0) {
        status = RunReader(count, arguments);
    } else if (ExampleSourceOptions(count, arguments, "second-process-reader", &modulePath,
                                    &videoPath)) {
        /* COM on this thread for the graph, TavrinCreateSink, TavrinNameChannel
         * and TavrinConnectSink. */
        const HRESULT hr = CoInitializeEx(NULL, COINIT_MULTITHREADED);
        if (FAILED(hr)) {
            fprintf(stderr, "cannot initialise COM (HRESULT 0x%08lX)\n", (unsigned long)hr);
            status = 1;
        } else {
            status = RunOwner(modulePath, videoPath) ? 0 : 1;
            CoUninitialize();
        }
    }
    ExampleFreeArguments(arguments, count);
    return status;
}
