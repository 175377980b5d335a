/* The consumer library from C, through its header and its DLL only: the whole
 * consumer's order against the real sink from the built module in a real
 * graph, a reader in a second process that attaches to the channel, cut
 * frames, a caller of the 1.0 header, a base name beyond ASCII, the
 * failures a consumer meets, each with its status and its text, and the
 * conversions of frames into the formats a consumer works in.
 *
 * Run without arguments. With --attach BASE WIDTH HEIGHT ROWBYTES it is the
 * second process: it attaches to the channel BASE and reads three frames. */
#include <windows.h>
#include <objbase.h>

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "tavrinconsumer.h"
#include "testgraph.h"

/* Drives the consumer library through its C header and adds the results up into an exit code. main
   makes one TavrinChannel and hands it from check to check, so CheckCutFrames and CheckRefusedType
   also create again a channel object that has been in use. Check counts a result and goes on, so
   one run can report several failures. A frame is read by a request, then a wait, then a look at
   its pixels. CheckConsumerOrder starts this same program with --attach, and that process answers
   through its exit code. A watchdog thread bounds both processes. */
enum { kWidth = 96, kHeight = 64, kRowBytes = kWidth * 2, kWaitMs = 5000 };
/* Longest run of the whole program before the watchdog fails it. */
enum { kWatchdogMs = 120000, kChildWaitMs = 60000 };

/* The counts belong to one process. The second process has its own pair, and the first counts that
   whole run as a single check. */
static int g_passed;
static int g_failed;

/* A failed check does not end the test: callers that cannot go on without the result have to
   return themselves. detail is printed on failure only, so it may be null, and callers may build
   it before they know the outcome. */
static void Check(int condition, const char* what, const char* detail) {
    if (condition) {
        ++g_passed;
        printf("ok      %s\n", what);
    } else {
        ++g_failed;
        printf("FAILED  %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    }
    /* Flushed line by line, so the report is complete up to here if the process ends abruptly, and
       the lines of the second process fall in between in the right order when the output is
       redirected. */
    fflush(stdout);
}

/* The result is never null, so callers can pass it to strstr and %s as it is. A null channel asks
   for the text of the calling thread, which the calls without a channel leave. */
static const char* LastError(const TavrinChannel* channel) {
    const char* text = NULL;
    return TavrinGetLastError(channel, &text) == TAVRIN_OK && text ? text : "(no text)";
}

/* status is expected, and the channel's text holds words. */
static void CheckFailure(TavrinChannel* channel, TavrinStatus status, TavrinStatus expected,
                         const char* words, const char* what) {
    char detail[1024];
    /* The call under check has already run, as the argument status, so the text read here is the
       one that call left. Another library call on the same channel in between could replace it. */
    const char* text = LastError(channel);
    snprintf(detail, sizeof(detail), "status %ld (expected %ld), text \"%s\" (expected to hold \"%s\")",
             (long)status, (long)expected, text, words);
    /* Both must hold: the right status with another text fails, and so does the right text with
       another status. words is a fragment and may stand anywhere in the text. */
    Check(status == expected && strstr(text, words) != NULL, what, detail);
}

/* Pass NULL as the channel for calls made before one exists; the detail then holds the calling
   thread's text. */
static void CheckOk(TavrinChannel* channel, TavrinStatus status, const char* what) {
    char detail[1024];
    snprintf(detail, sizeof(detail), "status %ld: %s", (long)status, LastError(channel));
    Check(status == TAVRIN_OK, what, detail);
}

static DWORD WINAPI Watchdog(LPVOID unused) {
    (void)unused;
    /* Nothing wakes this thread early. When main returns first, the end of the process ends it
       too. */
    Sleep(kWatchdogMs);
    printf("FAILED  watchdog: the test did not end within %d ms\n", kWatchdogMs);
    /* The failure was printed directly and not through Check, so it is added to the count here. */
    printf("%d passed, %d failed\n", g_passed, g_failed + 1);
    fflush(stdout);
    /* Ends the process even while the main thread is stuck in a wait. Code 3 tells a time-out from
       the 1 that failed checks give; the parent of a second process takes either as a failure. */
    ExitProcess(3);
    return 0;
}

/* Requests a frame, waits for it and checks it is an intact test frame of the
 * channel's size; its test-frame index goes to *index. */
static int ReadFrame(TavrinChannel* channel, TavrinFrame* frame, int32_t* index, const char* what) {
    char detail[1024];
    TavrinStatus status = TavrinRequestFrame(channel);
    /* The wait is skipped after a refused request, so that status and text below still belong to
       the request. */
    if (status == TAVRIN_OK) status = TavrinWaitFrame(channel, kWaitMs, NULL, frame);
    if (status != TAVRIN_OK) {
        snprintf(detail, sizeof(detail), "status %ld: %s", (long)status, LastError(channel));
        Check(0, what, detail);
        return 0;
    }
    /* The size comes from height and rowBytes, not from dataLength, which is compared on its own
       below. A full frame is 64 * 192 = 12288 bytes by either. */
    const int intact = TestFrameRead(frame->pixels, frame->height * frame->rowBytes, index);
    snprintf(detail, sizeof(detail), "%ldx%ld, %ld row bytes, %ld data bytes, intact %d",
             (long)frame->width, (long)frame->height, (long)frame->rowBytes,
             (long)frame->dataLength, intact);
    /* flags is read only when structSize covers the whole struct, since a caller that gave a
       smaller size got no value there. A frame flagged as cut is not good here: this function is
       for whole pictures of 96x64. */
    const int good = frame->width == kWidth && frame->height == kHeight &&
                     frame->rowBytes == kRowBytes && frame->dataLength == kRowBytes * kHeight &&
                     (frame->structSize < sizeof(TavrinFrame) || frame->flags == 0) && intact;
    Check(good, what, detail);
    return good;
}

/* The second process: attaches to the channel another process named. */
static int RunAttached(char** argv) {
    /* main has checked that there are six arguments: argv[2] is the base name, argv[3] to argv[5]
       are width, height and row bytes. The reader is told the layout because it has named no
       format to a sink from which the layout could follow. */
    TavrinChannel* channel = NULL;
    TavrinLayout layout = {sizeof(TavrinLayout)};
    layout.width = atoi(argv[3]);
    layout.height = atoi(argv[4]);
    layout.rowBytes = atoi(argv[5]);
    CheckOk(NULL, TavrinNewChannel(&channel), "attached: new channel");
    CheckOk(channel, TavrinAttachChannel(channel, argv[2], &layout), "attached: attach to the channel");
    CheckOk(channel, TavrinOpenRegion(channel), "attached: open the region");
    TavrinFrame frame = {sizeof(TavrinFrame)};
    /* Starts below zero so that a first test frame with index 0 also counts as later. */
    int32_t previous = -1;
    for (int i = 1; i <= 3; ++i) {
        int32_t index = -1;
        if (!ReadFrame(channel, &frame, &index, "attached: a requested frame arrives intact")) break;
        /* The counter starts at 1 here although the first process has read frames by then, so it
           counts per channel object. The index comes from the source and need only grow: frames
           may go by between two requests. */
        Check(frame.frameCounter == (uint64_t)i && index > previous,
              "attached: frames count up and come in order", NULL);
        previous = index;
    }
    TavrinFreeChannel(channel);
    return g_failed == 0 ? 0 : 1;
}

/* Starts this program as the second process for the channel and waits for it. */
static void CheckSecondProcess(TavrinChannel* channel) {
    const char* base = NULL;
    TavrinLayout layout = {sizeof(TavrinLayout)};
    TavrinGetBaseName(channel, &base);
    TavrinGetLayout(channel, &layout);
    char self[MAX_PATH];
    char command[2 * MAX_PATH + 512];
    GetModuleFileNameA(NULL, self, sizeof(self));
    /* The path is given again as the first word because the child finds its own path in argv[0]
       and --attach in argv[1]. The quotes keep a path or a base name with spaces in one argument.
       For this test's picture the numbers are 96 64 192. */
    snprintf(command, sizeof(command), "\"%s\" --attach \"%s\" %ld %ld %ld", self, base,
             (long)layout.width, (long)layout.height, (long)layout.rowBytes);
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    /* Handles are inherited so that the child writes its ok and FAILED lines to the same output,
       also when that is a file or a pipe. */
    if (!CreateProcessA(self, command, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        Check(0, "a second process reads the channel", "cannot start it");
        return;
    }
    /* Starts as a failure, so the check does not pass if the exit code cannot be read. */
    DWORD code = 1;
    /* The limit of 60 seconds is half the child's own watchdog of 120, so a child that hangs is
       ended here and reported under this check. */
    if (WaitForSingleObject(process.hProcess, kChildWaitMs) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 1);
        /* TerminateProcess returns before the process is gone. Its handles to the channel's events
           and mapping close when it ends, and CheckConsumerOrder later expects those names to have
           vanished. */
        WaitForSingleObject(process.hProcess, INFINITE);
        Check(0, "a second process reads the channel", "watchdog: it did not end in time");
    } else {
        GetExitCodeProcess(process.hProcess, &code);
        Check(code == 0, "a second process reads the channel", "it reported a failure");
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

/* Tells whether a named event or file mapping can be opened; an open refused for another reason,
   such as access, counts as absent too. */
static int Exists(const char* prefix, const char* base, int mapping) {
    char name[MAX_PATH + 16];
    snprintf(name, sizeof(name), "%s%s", prefix, base);
    HANDLE handle = mapping ? OpenFileMappingA(FILE_MAP_READ, FALSE, name)
                            : OpenEventA(SYNCHRONIZE, FALSE, name);
    /* Has to be closed at once: a named object lives while a handle to it is open, so a handle
       kept here would itself keep alive what a later call is to find gone. */
    if (handle) CloseHandle(handle);
    return handle != NULL;
}

/* Calls out of order or with bad arguments, before any sink exists. */
static void CheckRefusedCalls(TavrinChannel* channel) {
    uint32_t version = 0;
    CheckOk(NULL, TavrinGetVersion(&version), "the version is given");
    /* The major number is in the upper 16 bits and the minor one in the lower 16, so 0x00010002 is
       1.2. The major numbers must be equal, while a library with a higher minor number than the
       header is accepted. */
    Check(version >> 16 == TAVRIN_CONSUMER_VERSION_MAJOR &&
              (version & 0xFFFF) >= TAVRIN_CONSUMER_VERSION_MINOR,
          "the version is the header's major number, with at least its minor one", NULL);
    Check(TavrinNewChannel(NULL) == TAVRIN_E_ARGUMENT, "a null out-pointer is refused", NULL);
    /* Needs a channel object that was neither created nor attached, which is why main runs this
       function before the others. */
    CheckFailure(channel, TavrinOpenRegion(channel), TAVRIN_E_STATE, "neither created nor attached",
                 "no region before the channel exists");

    /* One byte less than the smallest frame struct known. The channel has no region yet, so the
       expected TAVRIN_E_ARGUMENT also means that the struct's size is judged before the channel's
       state. */
    TavrinFrame small = {TAVRIN_FRAME_SIZE_1_0 - 1};
    CheckFailure(channel, TavrinWaitFrame(channel, 0, NULL, &small), TAVRIN_E_ARGUMENT,
                 "structSize is too small", "a frame struct of an unknown size is refused");

    /* In the order of the struct: its own 16 bytes, width 96, height 64 and 192 bytes a row, two
       for each YUY2 pixel. */
    TavrinLayout layout = {sizeof(TavrinLayout), kWidth, kHeight, kRowBytes};
    CheckFailure(channel, TavrinAttachChannel(channel, "tavrin-c-test-no-such-channel", &layout),
                 TAVRIN_E_NO_CHANNEL, "cannot open the event Ox_Starttavrin-c-test-no-such-channel",
                 "attaching to a channel nobody made");
    /* U+6A21 U+5757, which the Western ANSI code page 1252 lacks. */
    if (GetACP() == 1252) {
        /* Names go into the library as UTF-8, three bytes for each of these two characters. The
           check is tied to code page 1252 because the expected text names that number. */
        CheckFailure(channel, TavrinAttachChannel(channel, "C:/\xE6\xA8\xA1\xE5\x9D\x97/frame", &layout),
                     TAVRIN_E_NAME_REFUSED, "has characters that the ANSI code page (1252) lacks",
                     "a base name that the ANSI code page cannot carry is refused by name");
    }

    IUnknown* sink = NULL;
    CheckFailure(channel, TavrinCreateSink(channel, "Z:\\no\\such\\Tavrin.ax", &sink),
                 TAVRIN_E_MODULE, "module not found", "a missing module file");
}

/* A sink from the built module, the channel created (again), and a graph of
 * the test source of width x height in samples of sampleRows rows that holds
 * the sink; 1 when all are there. what names the case in the report. */
static int MakeSinkGraph(TavrinChannel* channel, int32_t width, int32_t height, int32_t sampleRows,
                         const char* what, IUnknown** sink, TestGraph** graph) {
    /* One buffer serves three steps: Check prints the name before it returns, so it can be
       overwritten for the next. */
    char step[256];
    *sink = NULL;
    *graph = NULL;
    snprintf(step, sizeof(step), "%s: the sink from the module file", what);
    CheckOk(channel, TavrinCreateSink(channel, TestModulePath(), sink), step);
    snprintf(step, sizeof(step), "%s: the channel is created", what);
    CheckOk(channel, TavrinCreateChannel(channel), step);
    /* The chain stops at the first part that fails and leaves the rest unmade, so *sink may be set
       while *graph is null. Callers therefore call FreeSinkGraph after a result of 0 as well. */
    const int made = *sink && TestGraphCreate(width, height, sampleRows, graph) == 0 &&
                     TestGraphAddSink(*graph, *sink) == 0;
    snprintf(step, sizeof(step), "%s: a graph of the test source holds the sink", what);
    Check(made, step, NULL);
    return made;
}

/* Frees what MakeSinkGraph made: the graph first, which holds the sink. */
static void FreeSinkGraph(IUnknown* sink, TestGraph* graph) {
    /* Takes null for either one, as MakeSinkGraph leaves them after a failure. The Release gives
       back the reference that TavrinCreateSink handed out. */
    if (graph) TestGraphFree(graph);
    if (sink) sink->lpVtbl->Release(sink);
}

/* The whole order with one sink and one graph, and the failures on the way. */
static void CheckConsumerOrder(TavrinChannel* channel) {
    IUnknown* sink = NULL;
    TestGraph* graph = NULL;
    if (!MakeSinkGraph(channel, kWidth, kHeight, kHeight, "the order", &sink, &graph)) {
        FreeSinkGraph(sink, graph);
        return;
    }

    const char* name = NULL;
    const char* base = NULL;
    /* Both pointers lead to text held by the channel. They are used until the channel closes, and
       copied below for the checks after that. */
    TavrinGetChannelName(channel, &name);
    TavrinGetBaseName(channel, &base);
    const size_t length = strlen(name);
    /* length > 4 has to come first, since length - 4 is unsigned and would wrap for a shorter
       name. Equal characters and an equal length together prove that the base name is the channel
       name without its last four characters, as in "C:/dir/x" and "C:/dir/x.tmp". */
    Check(length > 4 && strcmp(name + length - 4, ".tmp") == 0 && strncmp(name, base, length - 4) == 0 &&
              strlen(base) == length - 4 && strchr(name, '\\') == NULL,
          "the channel name ends in .tmp, the base name is the rest, no backslash", name);
    Check(Exists("Ox_Start", base, 0) && Exists("Ox_Ready", base, 0), "the channel's events exist", base);

    /* A VIDEOINFOHEADER is 88 bytes long, so 40 bytes cannot hold one, whatever is in them. */
    const BYTE shortFormat[40] = {0};
    CheckFailure(channel, TavrinNameChannelVideoInfo(channel, sink, shortFormat, sizeof(shortFormat)),
                 TAVRIN_E_ARGUMENT, "too short for a VIDEOINFOHEADER", "a format too short is refused");
    const TavrinVideoFormat format = {sizeof(TavrinVideoFormat), kWidth, kHeight};
    /* The source pin is a real COM object that lacks IFileSinkFilter, so the refusal comes from
       the missing interface and not from a bad pointer. */
    CheckFailure(channel, TavrinNameChannel(channel, TestGraphSourcePin(graph), &format), TAVRIN_E_SINK,
                 "no IFileSinkFilter", "an object that is no sink is refused");
    /* What a sink may answer SetFileName with besides S_OK: the bare codes
     * 123 and 206, another success code, failures, among them another sink
     * on the channel (ERROR_BUSY), a pin connected with other rows
     * (VFW_E_TYPE_NOT_ACCEPTED), a region kept small by a reader's view
     * (ERROR_USER_MAPPED_FILE), events a running sink finds missing
     * (ERROR_FILE_NOT_FOUND) and a format that is no sane picture
     * (E_INVALIDARG). */
    static const struct {
        /* The bare codes 123, 206 and 1 are not negative, so the SUCCEEDED macro would take them
           for success. The others are HRESULTs; 0x800700AA, for one, wraps the Win32 code 0xAA =
           170, ERROR_BUSY. */
        int32_t answer;
        TavrinStatus status;
        const char* words;
    } kRefusals[] = {
        {123, TAVRIN_E_NAME_REFUSED, "with 123 (ERROR_INVALID_NAME)"},
        {206, TAVRIN_E_NAME_REFUSED, "with 206 (ERROR_FILENAME_EXCED_RANGE)"},
        {1, TAVRIN_E_NAME_REFUSED, "unexpected result 1"},
        {(int32_t)0x80070005, TAVRIN_E_NAME_REFUSED, "could not create its backing file"},
        {(int32_t)0x80070002, TAVRIN_E_NO_CHANNEL, "found no event Ox_Start or Ox_Ready"},
        {(int32_t)0x800700AA, TAVRIN_E_IN_USE, "another sink holds this channel"},
        {(int32_t)0x8004022A, TAVRIN_E_TYPE_REFUSED, "connected with a type of another row layout"},
        {(int32_t)0x800704C8, TAVRIN_E_NAME_REFUSED, "(ERROR_USER_MAPPED_FILE)"},
        {(int32_t)0x800700B7, TAVRIN_E_MAPPING_TAKEN, "(ERROR_ALREADY_EXISTS)"},
        {(int32_t)0x80070057, TAVRIN_E_ARGUMENT, "refused the video format"},
    };
    /* Each round makes and releases its own scripted sink, while the channel stays the same. It
       thus goes through ten refusals and must still take the real sink's name further down. */
    for (size_t i = 0; i < sizeof(kRefusals) / sizeof(kRefusals[0]); ++i) {
        IUnknown* refusing = TestScriptedSink(kRefusals[i].answer);
        CheckFailure(channel, TavrinNameChannel(channel, refusing, &format), kRefusals[i].status,
                     kRefusals[i].words, "a refused name is an error with the sink's answer");
        refusing->lpVtbl->Release(refusing);
    }
    /* The refusals a sink posts from Pause and Run, as EC_ERRORABORT (3) with
     * the reason, and events that are none. */
    static const struct {
        /* The pair that the graph's event queue gives: the event code, and as first parameter the
           HRESULT with the reason. */
        int32_t code;
        int32_t param1;
        TavrinStatus status;
        const char* words;
    } kEvents[] = {
        {3, (int32_t)0x800700AA, TAVRIN_E_IN_USE, "another sink holds this channel (ERROR_BUSY)"},
        {3, (int32_t)0x800704C8, TAVRIN_E_NAME_REFUSED, "(ERROR_USER_MAPPED_FILE)"},
        {3, (int32_t)0x800700B7, TAVRIN_E_MAPPING_TAKEN, "(ERROR_ALREADY_EXISTS)"},
        {3, (int32_t)0x8007007B, TAVRIN_E_NAME_REFUSED, "no usable base name (ERROR_INVALID_NAME"},
        {3, (int32_t)0x800700CE, TAVRIN_E_NAME_REFUSED, "too long for a path (ERROR_FILENAME_EXCED_RANGE)"},
        {3, (int32_t)0x80070002, TAVRIN_E_NO_CHANNEL, "found no event Ox_Start or Ox_Ready"},
        {3, (int32_t)0x80070005, TAVRIN_E_NO_CHANNEL, "SYNCHRONIZE on Ox_Start and EVENT_MODIFY_STATE on Ox_Ready"},
        {3, (int32_t)0x80004005, TAVRIN_E_SINK, "the graph was aborted (EC_ERRORABORT)"},
    };
    /* The same reason can mean something else here than as an answer to a name: 0x80070005 was
       TAVRIN_E_NAME_REFUSED above and is TAVRIN_E_NO_CHANNEL here, where it concerns access to the
       events. A reason without a meaning of its own, such as 0x80004005, falls back to
       TAVRIN_E_SINK. */
    for (size_t i = 0; i < sizeof(kEvents) / sizeof(kEvents[0]); ++i) {
        CheckFailure(channel, TavrinCheckGraphEvent(channel, kEvents[i].code, kEvents[i].param1),
                     kEvents[i].status, kEvents[i].words, "a refusal in the graph's queue is named");
    }
    CheckOk(channel, TavrinCheckGraphEvent(channel, 1 /* EC_COMPLETE */, 0), "other events are no refusal");
    /* From here on the order counts: name and format, then the connection, then the running graph,
       then the region. The layout can be asked for as soon as the sink has taken the format. */
    CheckOk(channel, TavrinNameChannel(channel, sink, &format), "the sink takes the name and the format");
    TavrinLayout layout = {sizeof(TavrinLayout)};
    CheckOk(channel, TavrinGetLayout(channel, &layout), "the layout is given");
    Check(layout.width == kWidth && layout.height == kHeight && layout.rowBytes == kRowBytes,
          "the layout follows the format", NULL);

    /* Opening too early is an error the channel survives: the same call on the same channel
       succeeds below, once the graph runs. */
    CheckFailure(channel, TavrinOpenRegion(channel), TAVRIN_E_NO_MAPPING, "is missing",
                 "the region is missing before the graph runs");
    CheckOk(channel, TavrinConnectSink(channel, sink, TestGraphSourcePin(graph)),
            "the source connects to the sink");
    Check(TestGraphRun(graph) == 0, "the graph runs", NULL);
    CheckOk(channel, TavrinOpenRegion(channel), "the region opens once the graph runs");

    /* The library writes the struct's fields and nothing behind them. */
    struct {
        TavrinFrame frame;
        unsigned char guard[16];
    } guarded;
    /* The fill is not zero, so the flags == 0 that ReadFrame asks for also proves that the library
       wrote that field. structSize is set afterwards, because the fill would otherwise leave a
       nonsense size in it. */
    memset(&guarded, 0xCD, sizeof(guarded));
    guarded.frame.structSize = sizeof(TavrinFrame);
    int32_t first = -1, second = -1;
    if (ReadFrame(channel, &guarded.frame, &first, "a requested frame arrives intact")) {
        /* Checked only after a good read, since the counter would otherwise still hold the fill. */
        Check(guarded.frame.frameCounter == 1, "the first frame is counted 1", NULL);
    }
    int untouched = 1;
    for (size_t i = 0; i < sizeof(guarded.guard); ++i) untouched &= guarded.guard[i] == 0xCD;
    Check(untouched, "nothing is written behind the frame struct", NULL);

    TavrinFrame frame = {sizeof(TavrinFrame)};
    if (ReadFrame(channel, &frame, &second, "a second frame arrives intact")) {
        /* The index is compared with the one from the first read. It need not be the next one,
           only a later one. */
        Check(frame.frameCounter == 2 && second > first, "the second frame is counted 2 and is later",
              NULL);
    }

    /* Frames are held back while the wait is interrupted: a frame that came
     * first would end the wait with TAVRIN_OK instead. */
    HANDLE interrupt = CreateEventA(NULL, TRUE, TRUE, NULL);
    TestGraphSetDelivery(graph, TEST_DELIVER_HOLD);
    CheckOk(channel, TavrinRequestFrame(channel), "a request before an interrupted wait");
    /* The event was created already signalled, so the wait ends at once and not after the 5000 ms. */
    Check(TavrinWaitFrame(channel, kWaitMs, interrupt, &frame) == TAVRIN_INTERRUPTED,
          "an interrupt ends the wait", NULL);
    TestGraphSetDelivery(graph, TEST_DELIVER_FRAMES);
    /* There is no new TavrinRequestFrame before this wait: it must be served by the request made
       before the interrupt. Delivery has to be switched on again first, or this would end in a
       time-out. */
    CheckOk(channel, TavrinWaitFrame(channel, kWaitMs, NULL, &frame),
            "the request stands after the interrupt");
    CloseHandle(interrupt);

    /* Runs while the graph still delivers and when this process has no request of its own pending,
       since the wait above has collected its frame. */
    CheckSecondProcess(channel);

    /* A sample whose data is half its buffer: the rows in the data, cut
     * there, never the bytes an earlier sample left behind them. */
    TestGraphSetDelivery(graph, TEST_DELIVER_SHORT);
    TavrinStatus status = TavrinRequestFrame(channel);
    if (status == TAVRIN_OK) status = TavrinWaitFrame(channel, kWaitMs, NULL, &frame);
    {
        char detail[1024];
        snprintf(detail, sizeof(detail), "status %ld: %s; %ld rows, %ld data bytes, flags %lu",
                 (long)status, LastError(channel), (long)frame.height, (long)frame.dataLength,
                 (unsigned long)frame.flags);
        /* Half of 64 rows is 32, and half of 192 * 64 bytes is 6144. height gives the rows that
           are there, not the height of the named picture, so height * rowBytes stays within the
           data. */
        Check(status == TAVRIN_OK && frame.height == kHeight / 2 &&
                  frame.dataLength == kRowBytes * kHeight / 2 && frame.flags == TAVRIN_FRAME_CUT,
              "a sample of half a picture in a whole buffer is a frame cut to the rows of its data",
              detail);
    }

    TestGraphSetDelivery(graph, TEST_DELIVER_HOLD);
    status = TavrinRequestFrame(channel);
    /* The wait is short because it is meant to run out. A refused request leaves its own status
       here, which then fails the check below. */
    if (status == TAVRIN_OK) status = TavrinWaitFrame(channel, 200, NULL, &frame);
    CheckFailure(channel, status, TAVRIN_E_TIMEOUT, "time-out: no frame within 200 ms",
                 "no frame within the time-out");
    TestGraphSetDelivery(graph, TEST_DELIVER_FRAMES);
    /* ReadFrame makes a new request after the one that timed out and asks for flags of 0, so this
       also shows that neither the time-out nor the cut frame before it marks later frames. */
    ReadFrame(channel, &frame, &second, "a request after a time-out gets an intact frame");

    char folder[MAX_PATH * 2];
    char savedBase[MAX_PATH * 2];
    /* Copied before the channel closes, because name and base are the channel's. The folder is the
       name up to its last slash, and the slash is the separator to look for since the name has no
       backslash. */
    snprintf(folder, sizeof(folder), "%s", name);
    snprintf(savedBase, sizeof(savedBase), "%s", base);
    *strrchr(folder, '/') = '\0';
    /* The graph and the sink go before the channel closes: the sink works with the same events and
       mapping, and their names vanish only when the last handle to them is closed. */
    FreeSinkGraph(sink, graph);
    CheckOk(channel, TavrinCloseChannel(channel), "the channel closes");
    Check(GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES, "the working folder is gone", folder);
    Check(!Exists("Ox_Start", savedBase, 0) && !Exists("Ox_Ready", savedBase, 0) &&
              !Exists("Ox_Map", savedBase, 1),
          "the events and the mapping are gone", savedBase);
}

/* A source whose samples hold fewer rows than the named picture: the sink
 * lays the rows a sample holds, and the library hands the frame over as cut.
 * Then a caller of the 1.0 header, whose frame struct has no flags. */
static void CheckCutFrames(TavrinChannel* channel) {
    enum { kSampleRows = 40 };
    IUnknown* sink = NULL;
    TestGraph* graph = NULL;
    if (MakeSinkGraph(channel, kWidth, kHeight, kSampleRows, "samples of 40 of 64 rows", &sink, &graph)) {
        const TavrinVideoFormat format = {sizeof(TavrinVideoFormat), kWidth, kHeight};
        /* The format names the full 96x64 although the samples hold 40 rows, which makes each
           frame of this graph a cut one. */
        CheckOk(channel, TavrinNameChannel(channel, sink, &format),
                "the sink takes the whole picture's format");
        CheckOk(channel, TavrinConnectSink(channel, sink, TestGraphSourcePin(graph)),
                "a source of samples of 40 rows connects");
        Check(TestGraphRun(graph) == 0, "the graph of short samples runs", NULL);
        CheckOk(channel, TavrinOpenRegion(channel), "the region for cut frames opens");

        char detail[1024];
        TavrinFrame frame = {sizeof(TavrinFrame)};
        TavrinStatus status = TavrinRequestFrame(channel);
        if (status == TAVRIN_OK) status = TavrinWaitFrame(channel, kWaitMs, NULL, &frame);
        CheckOk(channel, status, "a cut frame is handed over");
        /* After a failed wait, frame.pixels is not to be read, so the checks of the content depend
           on the status. */
        if (status == TAVRIN_OK) {
            int32_t index = -1;
            /* Reads just the rows that were laid: 40 * 192 = 7680 bytes. */
            const int intact = TestFrameRead(frame.pixels, frame.height * frame.rowBytes, &index);
            snprintf(detail, sizeof(detail),
                     "%ldx%ld, %ld row bytes, %ld data bytes, flags %lu, intact %d", (long)frame.width,
                     (long)frame.height, (long)frame.rowBytes, (long)frame.dataLength,
                     (unsigned long)frame.flags, intact);
            Check(frame.width == kWidth && frame.height == kSampleRows && frame.rowBytes == kRowBytes &&
                      frame.dataLength == kSampleRows * kRowBytes && frame.flags == TAVRIN_FRAME_CUT &&
                      intact,
                  "a cut frame holds the rows the source delivered and is flagged cut", detail);

            /* Its conversion has the rows laid, each the Y bytes of its row. */
            static uint8_t gray[kWidth * kHeight];
            uint64_t bytes = 0;
            /* The size asked for is 96 * 40 = 3840 bytes, less than gray holds, as gray has room
               for the full picture. Each step runs only if the one before it gave the expected
               result. */
            int same = TavrinGetConvertedBytes(&frame, TAVRIN_FORMAT_GRAY8, kWidth, &bytes) == TAVRIN_OK &&
                       bytes == kWidth * kSampleRows &&
                       TavrinConvertFrame(&frame, TAVRIN_FORMAT_GRAY8, gray, kWidth, sizeof(gray)) == TAVRIN_OK;
            for (int row = 0; same && row < kSampleRows; ++row) {
                /* In YUY2 the Y bytes stand at the even offsets, so pixel x has its Y at 2 * x.
                   For row 1, pixel 3, gray[99] must equal pixels[198]. */
                for (int x = 0; x < kWidth; ++x) same &= gray[row * kWidth + x] == frame.pixels[row * kRowBytes + 2 * x];
            }
            Check(same, "a cut frame converts to the rows laid", NULL);
        }

        struct {
            TavrinFrame frame;
            unsigned char guard[16];
        } old;
        memset(&old, 0xCD, sizeof(old));
        /* The size given is what tells the library which header the caller was built with. The
           fields behind that size must then be left alone. */
        old.frame.structSize = TAVRIN_FRAME_SIZE_1_0;
        status = TavrinRequestFrame(channel);
        if (status == TAVRIN_OK) status = TavrinWaitFrame(channel, kWaitMs, NULL, &old.frame);
        CheckOk(channel, status, "a frame struct of the 1.0 header is taken");
        /* The watched bytes start inside TavrinFrame, where the 1.0 fields end, and run on through
           guard to the end of old. */
        const unsigned char* behind = (const unsigned char*)&old.frame + TAVRIN_FRAME_SIZE_1_0;
        int untouched = 1;
        for (const unsigned char* p = behind; p < (const unsigned char*)(&old + 1); ++p) {
            untouched &= *p == 0xCD;
        }
        /* A counter of 2 means that the count began anew with this channel: the channel object has
           handed over more frames than that in CheckConsumerOrder. */
        Check(old.frame.height == kSampleRows && old.frame.frameCounter == 2 && untouched,
              "a 1.0 struct gets its fields and nothing behind them", NULL);
    }
    /* Also reached when MakeSinkGraph failed, to free whatever part of the graph was made. */
    FreeSinkGraph(sink, graph);
    CheckOk(channel, TavrinCloseChannel(channel), "the channel of cut frames closes");
}

/* TMP and TEMP name a folder "...Jos\u00e9...": the names in and out are UTF-8,
 * and a second channel object attaches with the base name handed out. */
static void CheckNonAsciiTemp(void) {
    char ansi[8];
    BOOL lossy = FALSE;
    printf("the ANSI code page is %u\n", GetACP());
    /* UTF-8 is tested first because WideCharToMultiByte accepts no used-default pointer for that
       code page. WC_NO_BEST_FIT_CHARS keeps the accented letter from being turned silently into a
       plain e; lossy is set if the code page has no such character. */
    if (GetACP() != CP_UTF8 && (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, L"\u00e9", 1, ansi,
                                                    sizeof(ansi), NULL, &lossy) != 1 ||
                                lossy)) {
        printf("skipped a temp folder beyond ASCII: the ANSI code page %u has no single-byte e acute\n",
               GetACP());
        return;
    }
    /* Both are redirected, because GetTempPath looks at TMP first and at TEMP only when TMP is
       missing. */
    static const wchar_t* const kNames[2] = {L"TMP", L"TEMP"};
    wchar_t saved[2][MAX_PATH * 2];
    DWORD had[2];
    wchar_t folder[MAX_PATH * 2];
    /* Has to come before the variables are changed. The path ends in a backslash, so the folder's
       name is appended directly, and the process id keeps two runs apart. */
    GetTempPathW(MAX_PATH, folder);
    swprintf(folder + wcslen(folder), MAX_PATH, L"tavrin-c-test-Jos\u00e9-%lu", GetCurrentProcessId());
    if (!CreateDirectoryW(folder, NULL)) {
        Check(0, "a temp folder beyond ASCII", "cannot create it");
        return;
    }
    for (int i = 0; i < 2; ++i) {
        /* A result of 0 stands for a variable that was not set; it is removed again below and not
           set to an empty text. */
        had[i] = GetEnvironmentVariableW(kNames[i], saved[i], MAX_PATH * 2);
        SetEnvironmentVariableW(kNames[i], folder);
    }

    TavrinChannel* owner = NULL;
    TavrinChannel* reader = NULL;
    const char* base = NULL;
    const char* name = NULL;
    TavrinLayout layout = {sizeof(TavrinLayout), kWidth, kHeight, kRowBytes};
    CheckOk(NULL, TavrinNewChannel(&owner), "a channel under a temp folder beyond ASCII");
    CheckOk(NULL, TavrinNewChannel(&reader), "a second channel object");
    CheckOk(owner, TavrinCreateChannel(owner), "the channel is created in the folder beyond ASCII");
    TavrinGetBaseName(owner, &base);
    TavrinGetChannelName(owner, &name);
    /* C3 A9 is the accented letter in UTF-8. In code page 1252 it would be the single byte E9, so
       a name handed out in the ANSI code page fails here. */
    Check(strstr(base, "Jos\xC3\xA9-") != NULL && strstr(name, "Jos\xC3\xA9-") != NULL,
          "the base name and the channel name are UTF-8", base);
    /* base is still the owner's text, so the owner has to live until this call is done. */
    CheckOk(reader, TavrinAttachChannel(reader, base, &layout), "the UTF-8 base name attaches");
    TavrinFreeChannel(reader);
    TavrinFreeChannel(owner);

    /* The environment belongs to the whole process, so it is put back before anything else runs. */
    for (int i = 0; i < 2; ++i) SetEnvironmentVariableW(kNames[i], had[i] ? saved[i] : NULL);
    /* RemoveDirectoryW works on an empty folder only, so success also proves that the freed owner
       took its working folder with it. */
    Check(RemoveDirectoryW(folder), "the temp folder beyond ASCII is left empty", NULL);
}

/* Memory of bytes bytes that ends where a PAGE_NOACCESS page begins, so that
 * a byte touched past its end faults; VirtualFree(*base) frees it. */
static uint8_t* GuardedBytes(size_t bytes, void** base) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    /* The bytes rounded up to whole pages, and one more page as the guard. With pages of 4096
       bytes, 220 bytes give 1 + 1 = 2 pages. */
    const size_t pages = (bytes + info.dwPageSize - 1) / info.dwPageSize + 1;
    uint8_t* memory = (uint8_t*)VirtualAlloc(NULL, pages * info.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD old;
    *base = memory;
    if (!memory) return NULL;
    VirtualProtect(memory + (pages - 1) * info.dwPageSize, info.dwPageSize, PAGE_NOACCESS, &old);
    /* Counted back from the guard page, so the block ends exactly there: for 220 bytes it starts
       at offset 4096 - 220 = 3876. The start can therefore have an odd alignment, and it is not
       the address that VirtualFree needs. */
    return memory + (pages - 1) * info.dwPageSize - bytes;
}

static int AllBytes(const uint8_t* data, size_t bytes, uint8_t value) {
    for (size_t i = 0; i < bytes; ++i) {
        if (data[i] != value) return 0;
    }
    return 1;
}

/* A frame as TavrinWaitFrame hands it over, converted without a channel:
 * the sizes each format needs, the colours of the matrix, a destination and
 * a source that end at a guard page, and every refusal before a byte is
 * written. */
static void CheckConversions(void) {
    /* Width and height are odd, so that halves must be rounded up: 19 pixels need 10 pairs, 40
       bytes. A row of 44 bytes leaves 4 bytes of padding, which catches code that takes the row
       length from the width. */
    enum { kConvWidth = 19, kConvHeight = 5, kConvRowBytes = 44 };
    /* Limited-range white, black and the 75% red bar, a pair each. */
    static const uint8_t kPairs[3][4] = {{235, 128, 235, 128}, {16, 128, 16, 128}, {65, 100, 65, 212}};
    /* In the order of kPairs, as blue, green, red. With the BT.601 factors for limited range, the
       red pair gives R = 1.164 * (65 - 16) + 1.596 * (212 - 128), about 191. */
    static const uint8_t kBgr[3][3] = {{255, 255, 255}, {0, 0, 0}, {0, 0, 191}};
    static const struct {
        uint32_t format;
        const char* name;
        int32_t leastStride; /* for kConvWidth pixels */
        uint64_t bytes;      /* with leastStride */
    } kTargets[] = {
        {TAVRIN_FORMAT_BGRA32, "BGRA32", kConvWidth * 4, kConvWidth * 4 * kConvHeight},
        {TAVRIN_FORMAT_BGR24, "BGR24", kConvWidth * 3, kConvWidth * 3 * kConvHeight},
        {TAVRIN_FORMAT_RGB24, "RGB24", kConvWidth * 3, kConvWidth * 3 * kConvHeight},
        {TAVRIN_FORMAT_GRAY8, "GRAY8", kConvWidth, kConvWidth * kConvHeight},
        /* 20 bytes a row: 10 U V pairs; 3 chroma rows behind 5 Y rows. */
        {TAVRIN_FORMAT_NV12, "NV12", 20, 20 * 5 + 20 * 3},
        /* Chroma rows of (19 + 1) / 2 = 10 bytes, 3 each for U and V. */
        {TAVRIN_FORMAT_I420, "I420", kConvWidth, 19 * 5 + 2 * 10 * 3},
        /* Chroma rows of 10 bytes, 5 each for U and V. */
        {TAVRIN_FORMAT_I422, "I422", kConvWidth, 19 * 5 + 2 * 10 * 5},
    };
    char what[256];
    char detail[256];
    void* sourceBase = NULL;
    uint8_t* source = GuardedBytes(kConvRowBytes * kConvHeight, &sourceBase);
    if (!source) {
        Check(0, "conversions: guarded memory", "VirtualAlloc failed");
        return;
    }
    /* The fill stays in the 4 bytes of padding behind each row. Were they taken for pixels, the
       colours compared below would come out wrong. */
    memset(source, 0xEE, kConvRowBytes * kConvHeight);
    for (int row = 0; row < kConvHeight; ++row) {
        for (int pair = 0; pair < (kConvWidth + 1) / 2; ++pair) {
            /* The colour shifts by one from pair to pair and from row to row, so a mix-up of
               neighbours or rows shows. Row 1, pair 2 gives (1 + 2) % 3 = 0, which is white. */
            memcpy(source + row * kConvRowBytes + pair * 4, kPairs[(row + pair) % 3], 4);
        }
    }
    TavrinFrame frame = {sizeof(TavrinFrame)};
    frame.width = kConvWidth;
    frame.height = kConvHeight;
    frame.rowBytes = kConvRowBytes;
    frame.dataLength = kConvRowBytes * kConvHeight;
    frame.pixels = source;

    for (size_t t = 0; t < sizeof(kTargets) / sizeof(kTargets[0]); ++t) {
        const uint32_t format = kTargets[t].format;
        const int32_t stride = kTargets[t].leastStride;
        uint64_t bytes = 0;
        snprintf(what, sizeof(what), "conversions: %s needs its planes' bytes", kTargets[t].name);
        const TavrinStatus sized = TavrinGetConvertedBytes(&frame, format, stride, &bytes);
        snprintf(detail, sizeof(detail), "status %ld, %llu bytes, expected %llu", (long)sized,
                 (unsigned long long)bytes, (unsigned long long)kTargets[t].bytes);
        Check(sized == TAVRIN_OK && bytes == kTargets[t].bytes, what, detail);

        void* base = NULL;
        /* Sized by the library's own answer, so a conversion that writes more than it asked for
           faults at the guard page. */
        uint8_t* out = GuardedBytes((size_t)bytes, &base);
        if (!out) continue;
        memset(out, 0x5A, (size_t)bytes);
        snprintf(what, sizeof(what), "conversions: %s refuses a destination a byte short, writing nothing",
                 kTargets[t].name);
        /* The refusals are tried before the real conversion, while the buffer still holds the 0x5A
           fill that proves nothing was written. */
        Check(TavrinConvertFrame(&frame, format, out, stride, bytes - 1) == TAVRIN_E_ARGUMENT &&
                  AllBytes(out, (size_t)bytes, 0x5A),
              what, NULL);
        snprintf(what, sizeof(what), "conversions: %s refuses a stride less than a row, writing nothing",
                 kTargets[t].name);
        /* The lines below use bytes again, so they rely on the refused TavrinGetConvertedBytes
           leaving it as it was. The negative stride shows that a picture from the bottom up is not
           taken either. */
        Check(TavrinGetConvertedBytes(&frame, format, stride - 1, &bytes) == TAVRIN_E_ARGUMENT &&
                  TavrinConvertFrame(&frame, format, out, stride - 1, bytes) == TAVRIN_E_ARGUMENT &&
                  TavrinConvertFrame(&frame, format, out, -stride, bytes) == TAVRIN_E_ARGUMENT &&
                  AllBytes(out, (size_t)bytes, 0x5A),
              what, NULL);
        snprintf(what, sizeof(what), "conversions: %s fills a destination that ends at a guard page",
                 kTargets[t].name);
        Check(TavrinConvertFrame(&frame, format, out, stride, bytes) == TAVRIN_OK, what, NULL);

        int good = 1;
        for (int row = 0; row < kConvHeight; ++row) {
            for (int x = 0; x < kConvWidth; ++x) {
                /* The same formula as in the fill of the source, with x / 2 as the pair: both
                   pixels of a pair share one colour. */
                const int colour = (row + x / 2) % 3;
                const uint8_t* pixel = out + row * stride;
                /* These four formats begin with a plane of Y bytes, one a pixel, which must equal
                   the source's Y unchanged. For the planes behind it, the size and the guard page
                   are what is checked. */
                if (format == TAVRIN_FORMAT_GRAY8 || format == TAVRIN_FORMAT_NV12 || format == TAVRIN_FORMAT_I420 ||
                    format == TAVRIN_FORMAT_I422) {
                    good &= pixel[x] == kPairs[colour][0];
                    continue;
                }
                const int size = format == TAVRIN_FORMAT_BGRA32 ? 4 : 3;
                for (int channel = 0; channel < 3; ++channel) {
                    /* kBgr is in the order blue, green, red. RGB24 stores them the other way
                       round, so blue, channel 0, is looked for at byte 2. */
                    const int at = format == TAVRIN_FORMAT_RGB24 ? 2 - channel : channel;
                    /* One step of difference is allowed for rounding, as the matrix gives
                       fractions: the blue of the red pair comes to about 0.6, where kBgr has 0. */
                    good &= abs(pixel[x * size + at] - kBgr[colour][channel]) <= 1;
                }
                /* The source has no alpha, so the fourth byte must be opaque. */
                if (size == 4) good &= pixel[x * 4 + 3] == 255;
            }
        }
        snprintf(what, sizeof(what), "conversions: %s gives the matrix's white, black and red", kTargets[t].name);
        Check(good, what, NULL);
        /* Frees by base, since out points into the middle of the allocation. */
        VirtualFree(base, 0, MEM_RELEASE);
    }

    uint8_t out[1024];
    uint64_t bytes = 0;
    TavrinFrame broken = frame;
    memset(out, 0x5A, sizeof(out));
    /* Each of these calls has one thing wrong, and the buffer of 1024 bytes is ample even for 19 *
       4 * 5 = 380, so a refusal cannot come from its size. */
    int refused = TavrinConvertFrame(NULL, TAVRIN_FORMAT_GRAY8, out, kConvWidth, sizeof(out)) == TAVRIN_E_ARGUMENT &&
                  TavrinConvertFrame(&frame, TAVRIN_FORMAT_GRAY8, NULL, kConvWidth, sizeof(out)) == TAVRIN_E_ARGUMENT &&
                  TavrinConvertFrame(&frame, 0, out, kConvWidth * 4, sizeof(out)) == TAVRIN_E_ARGUMENT &&
                  TavrinConvertFrame(&frame, 8, out, kConvWidth * 4, sizeof(out)) == TAVRIN_E_ARGUMENT &&
                  TavrinGetConvertedBytes(&frame, TAVRIN_FORMAT_GRAY8, kConvWidth, NULL) == TAVRIN_E_ARGUMENT;
    /* 38 is just 19 pixels of 2 bytes. A row must hold whole pairs, though, so 10 * 4 = 40 bytes
       are needed. */
    broken.rowBytes = 38; /* less than ten pixel pairs */
    refused &= TavrinConvertFrame(&broken, TAVRIN_FORMAT_GRAY8, out, kConvWidth, sizeof(out)) == TAVRIN_E_ARGUMENT;
    /* Taken afresh from the intact frame before each case, so that a single field is wrong at a
       time. */
    broken = frame;
    broken.height = 0;
    refused &= TavrinGetConvertedBytes(&broken, TAVRIN_FORMAT_GRAY8, kConvWidth, &bytes) == TAVRIN_E_ARGUMENT;
    broken = frame;
    broken.pixels = NULL;
    refused &= TavrinConvertFrame(&broken, TAVRIN_FORMAT_GRAY8, out, kConvWidth, sizeof(out)) == TAVRIN_E_ARGUMENT;
    broken = frame;
    broken.structSize = 0;
    refused &= TavrinConvertFrame(&broken, TAVRIN_FORMAT_GRAY8, out, kConvWidth, sizeof(out)) == TAVRIN_E_ARGUMENT;
    Check(refused && AllBytes(out, sizeof(out), 0x5A),
          "conversions: no frame, no destination, an unknown format, rows too short, no rows are refused", NULL);
    VirtualFree(sourceBase, 0, MEM_RELEASE);
}

/* What another thread's refused conversion leaves of its own text. */
static DWORD WINAPI RefuseConversionOnThread(LPVOID found) {
    const char* text = NULL;
    /* The destination is null as well, but the text must speak of the frame, which is judged
       first. The text is asked for on this same thread, because no other thread would get it. */
    const int refused = TavrinConvertFrame(NULL, TAVRIN_FORMAT_GRAY8, NULL, 4, 0) == TAVRIN_E_ARGUMENT &&
                        TavrinGetLastError(NULL, &text) == TAVRIN_OK && text &&
                        strstr(text, "TavrinConvertFrame: frame is null") != NULL;
    *(int*)found = refused;
    return 0;
}

/* The calls that take no channel give their refusals a text of the calling
 * thread's, which TavrinGetLastError gives for a null channel; the
 * channel's own text stays as its last failure left it. */
static void CheckConversionTexts(TavrinChannel* channel) {
    char channelText[1024];
    /* Copied, because the pointer could show a changed text later and the comparison would then
       prove nothing. In main's order it is the text of the refusal in CheckRefusedType. */
    snprintf(channelText, sizeof(channelText), "%s", LastError(channel));
    uint8_t pixels[2 * 8] = {0};
    uint8_t out[64];
    uint64_t bytes = 0;
    TavrinFrame frame = {sizeof(TavrinFrame)};
    /* 4 x 2 pixels in rows of 8 bytes fill the 16 bytes of pixels. As GRAY8 this needs 4 * 2 = 8
       bytes, so the case with 7 is one short; as BGRA32 a row needs 16, so a stride of 15 is too. */
    frame.width = 4;
    frame.height = 2;
    frame.rowBytes = 8;
    frame.pixels = pixels;
    /* The three copies are made once the frame is complete, and each then gets one fault. */
    TavrinFrame small = frame;
    small.structSize = 0;
    TavrinFrame noPixels = frame;
    noPixels.pixels = NULL;
    TavrinFrame shortRows = frame;
    shortRows.rowBytes = 4;
    const struct {
        const char* what;
        int sized; /* TavrinGetConvertedBytes, else TavrinConvertFrame */
        const TavrinFrame* frame;
        uint32_t format;
        void* destination;
        int32_t stride;
        uint64_t destinationBytes;
        uint64_t* bytes;
        const char* words;
    } cases[] = {
        {"conversion texts: no frame", 0, NULL, TAVRIN_FORMAT_GRAY8, out, 4, sizeof(out), NULL,
         "TavrinConvertFrame: frame is null or its structSize is too small"},
        {"conversion texts: a frame struct too small", 1, &small, TAVRIN_FORMAT_GRAY8, NULL, 4, 0, &bytes,
         "TavrinGetConvertedBytes: frame is null or its structSize is too small"},
        {"conversion texts: an unknown format", 0, &frame, 8, out, 16, sizeof(out), NULL,
         "TavrinConvertFrame: targetFormat 8 is none of the TAVRIN_FORMAT_* values"},
        {"conversion texts: no pixels", 1, &noPixels, TAVRIN_FORMAT_GRAY8, NULL, 4, 0, &bytes,
         "TavrinGetConvertedBytes: the frame holds no YUY2 picture (pixels null, width 4, height 2, rowBytes 8)"},
        {"conversion texts: rows too short", 0, &shortRows, TAVRIN_FORMAT_GRAY8, out, 4, sizeof(out), NULL,
         "(pixels set, width 4, height 2, rowBytes 4)"},
        {"conversion texts: a stride too small", 1, &frame, TAVRIN_FORMAT_BGRA32, NULL, 15, 0, &bytes,
         "TavrinGetConvertedBytes: destinationStride 15 is less than a row"},
        {"conversion texts: no destination", 0, &frame, TAVRIN_FORMAT_GRAY8, NULL, 4, sizeof(out), NULL,
         "TavrinConvertFrame: destination is null"},
        {"conversion texts: a buffer too small", 0, &frame, TAVRIN_FORMAT_GRAY8, out, 4, 7, NULL,
         "TavrinConvertFrame: destinationBytes 7 is less than the 8 bytes"},
        {"conversion texts: no bytes", 1, &frame, TAVRIN_FORMAT_GRAY8, NULL, 4, 0, NULL,
         "TavrinGetConvertedBytes: bytes is null"},
    };
    /* The order of the cases matters at the end: the last one leaves the text "bytes is null" on
       this thread, and the check after the second thread looks for it. */
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const TavrinStatus status =
            cases[i].sized
                ? TavrinGetConvertedBytes(cases[i].frame, cases[i].format, cases[i].stride, cases[i].bytes)
                : TavrinConvertFrame(cases[i].frame, cases[i].format, cases[i].destination, cases[i].stride,
                                     cases[i].destinationBytes);
        CheckFailure(NULL, status, TAVRIN_E_ARGUMENT, cases[i].words, cases[i].what);
    }
    /* The refusals above went without a channel, so the channel must still give the text it had
       before them. */
    Check(strcmp(LastError(channel), channelText) == 0, "conversion texts: the channel's text stays",
          LastError(channel));

    int found = 0;
    HANDLE thread = CreateThread(NULL, 0, RefuseConversionOnThread, &found, 0, NULL);
    /* found is read only after the wait has succeeded, when the thread has finished writing it. */
    Check(thread && WaitForSingleObject(thread, kChildWaitMs) == WAIT_OBJECT_0 && found,
          "conversion texts: another thread's refusal gives that thread its own text", NULL);
    if (thread) CloseHandle(thread);
    Check(strstr(LastError(NULL), "TavrinGetConvertedBytes: bytes is null") != NULL,
          "conversion texts: another thread's refusal leaves this thread's text", LastError(NULL));
}

/* A type the sink refuses, with the same channel object created again. */
static void CheckRefusedType(TavrinChannel* channel) {
    IUnknown* sink = NULL;
    TestGraph* graph = NULL;
    if (MakeSinkGraph(channel, 16, 16, 16, "a 16x16 source", &sink, &graph)) {
        const TavrinVideoFormat format = {sizeof(TavrinVideoFormat), 16, 16};
        /* The sink accepts the name with a 16x16 format; the size is refused only when the pins
           connect. The expected failure therefore needs this step to succeed. */
        CheckOk(channel, TavrinNameChannel(channel, sink, &format), "the sink takes a 16x16 format");
        CheckFailure(channel, TavrinConnectSink(channel, sink, TestGraphSourcePin(graph)),
                     TAVRIN_E_TYPE_REFUSED,
                     "the sink refused the media type it was offered: video YUY2 16x16",
                     "the sink refuses a picture under 20x20");
    }
    /* The channel stays created here; main frees it later with the channel object. */
    FreeSinkGraph(sink, graph);
}

int main(int argc, char** argv) {
    /* Started before the arguments are looked at, so the second process is watched as well.
       Closing the handle does not stop the thread. */
    CloseHandle(CreateThread(NULL, 0, Watchdog, NULL, 0, NULL));
    /* Returns before COM is initialised: the reader only attaches to the channel and builds no
       sink or graph. */
    if (argc == 6 && strcmp(argv[1], "--attach") == 0) return RunAttached(argv);

    /* The sink and the test graph are COM objects, so this has to come before the first check that
       makes them. */
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    TavrinChannel* channel = NULL;
    CheckOk(NULL, TavrinNewChannel(&channel), "a new channel");
    if (channel) {
        CheckRefusedCalls(channel);
        CheckConsumerOrder(channel);
        CheckCutFrames(channel);
        CheckRefusedType(channel);
        CheckConversionTexts(channel);
        CheckOk(channel, TavrinFreeChannel(channel), "the channel is freed");
    }
    /* Comes after the shared channel is freed, and works on channel objects of its own, because it
       redirects the temp folder for the whole process. */
    CheckNonAsciiTemp();
    CheckConversions();
    CoUninitialize();
    printf("%d passed, %d failed\n", g_passed, g_failed);
    /* The second process gives its result in the same form, which is how CheckSecondProcess can
       read it from the exit code. */
    return g_failed == 0 ? 0 : 1;
}
