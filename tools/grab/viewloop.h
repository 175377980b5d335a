// tavrin-grab --view: frames shown in a window as they come, instead of
// written as files. The title carries the frame size, the frames per second
// and the request-to-ready latency. Closing the window or Ctrl+C ends the run
// like the end of the frames: each posts a user abort (EC_USERABORT, what a
// video window sends when its user closes it) into the filter graph's event
// queue, which every wait of the loop watches through the hooks.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <string>

#include "comptr.h"
#include "grabloop.h"
#include "tavrinconsumer.h"
#include "viewwindow.h"

class CViewLoop : private CViewWindowEvents {
public:
    // channel has its region open; graph is the running filter graph, whose
    // event queue the hooks read.
    CViewLoop(TavrinChannel* channel, CGrabHooks& hooks, IUnknown* graph)
        : m_channel(channel), m_hooks(hooks), m_graph(graph) {}

    // Shows frames frames (0: until the window is closed), everyMs apart,
    // waiting up to timeoutMs for each. A counted run fails on a frame that
    // does not come in time; an open-ended one says in its title that it is
    // waiting, and for how long, until frames come again. With hold, the
    // window keeps the last frame after that until it is closed. source
    // names the frames' origin for the closing line.
    HRESULT Run(unsigned long frames, bool hold, DWORD everyMs, DWORD timeoutMs,
                const std::string& source, std::string& error);

private:
    HRESULT ShowFrames(unsigned long frames, DWORD everyMs, DWORD timeoutMs, std::string& error);
    // After a request that timed out: asks again until a frame comes, with the
    // time since that request in the title.
    HRESULT WaitOutStall(DWORD timeoutMs, std::string& error);
    // Serves the hooks' interrupts until one fails, which a user abort does.
    HRESULT Hold(std::string& error);

    // CViewWindowEvents, on the window's thread.
    void OnWindowClosed() override;

    TavrinChannel* m_channel;
    CGrabHooks& m_hooks;
    IUnknown* m_graph;
    CInterfacePtr<IMediaEventSink> m_abort;
    CViewWindow m_window;
    TavrinLayout m_layout = {sizeof(TavrinLayout), 0, 0, 0};
    TavrinFrame m_frame = {sizeof(TavrinFrame), 0, 0, 0, 0, 0, 0, nullptr, 0};
    unsigned long m_shown = 0;
};
