// Ctrl+C and Ctrl+Break as the end of a run: while a CConsoleBreak lives,
// either posts a user abort (EC_USERABORT) into the filter graph's event
// queue, which every wait of the frame loops watches, so that the run ends
// as its user would end it and cleans up. The other console events (the
// console closing, log-off) keep their default: the system ends the process
// as soon as a handler returns.
#pragma once

#include <windows.h>
#include <strmif.h>

class CConsoleBreak {
public:
    // graph outlives this object; a handler posting to it has returned
    // before the destructor does.
    explicit CConsoleBreak(IMediaEventSink* graph);
    ~CConsoleBreak();
    CConsoleBreak(const CConsoleBreak&) = delete;
    CConsoleBreak& operator=(const CConsoleBreak&) = delete;
};
