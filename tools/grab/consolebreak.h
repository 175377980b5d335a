// Ctrl+C and Ctrl+Break as the end of a run. The handler goes in when the run
// starts, before anything is made that a killed process would leave behind
// (the channel's working folder), and stays for the life of the process.
// The first press asks the run to end: it is recorded, and posted as a user
// abort (EC_USERABORT) into the filter graph that a CConsoleBreak watches, at
// once or as soon as one does; every wait of the frame loops and of the
// graph's building watches that queue. Presses within kConsoleBreakPatienceMs
// of the first are the same request (one press can arrive more than once
// under Wine). A press after that means the run has not ended as asked (a
// teardown that hangs, a device whose Stop blocks, a stream whose reader
// stopped reading): the process ends at once with STATUS_CONTROL_C_EXIT, as
// the system's own handler would end it, and leaves its channel's folder to
// the next consumer's start. The other console events (the console closing,
// log-off) keep their default.
#pragma once

#include <windows.h>
#include <strmif.h>

constexpr DWORD kConsoleBreakPatienceMs = 3000;

class CConsoleBreak {
public:
    // Installs the handler, once per process.
    CConsoleBreak();
    ~CConsoleBreak() { Watch(nullptr); }
    CConsoleBreak(const CConsoleBreak&) = delete;
    CConsoleBreak& operator=(const CConsoleBreak&) = delete;

    // graph takes the user abort from now on; null for none. graph outlives
    // the watch; a handler posting to it has returned before the next Watch
    // does.
    void Watch(IMediaEventSink* graph);

    // True once Ctrl+C or Ctrl+Break was pressed.
    bool Requested() const;
};
