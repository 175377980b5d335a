// Ctrl+C and Ctrl+Break as the end of a run: while a CConsoleBreak lives,
// either posts a user abort (EC_USERABORT) into the filter graph's event
// queue, which every wait of the frame loops watches, so that the run ends
// as its user would end it and cleans up. From the first CConsoleBreak on,
// the process keeps its handler: a Ctrl+C that comes while the run is torn
// down (one press can arrive more than once under Wine) is taken as the same
// request, not as one to end the process before it has removed its files.
// The other console events (the console closing, log-off) keep their
// default: the system ends the process as soon as a handler returns.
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
