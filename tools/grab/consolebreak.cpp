#include "consolebreak.h"

#include <evcode.h>

#include <atomic>

namespace {

// The graph that Ctrl+C stops; the console's handler has no context of its own.
std::atomic<IMediaEventSink*> g_graph{nullptr};

// Runs on a thread the system starts, which is in the process's
// multithreaded apartment like the graph's users.
BOOL WINAPI OnConsoleBreak(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    IMediaEventSink* graph = g_graph.load();
    if (graph) graph->Notify(EC_USERABORT, 0, 0);
    return graph != nullptr;
}

}  // namespace

CConsoleBreak::CConsoleBreak(IMediaEventSink* graph) {
    g_graph = graph;
    SetConsoleCtrlHandler(OnConsoleBreak, TRUE);
}

CConsoleBreak::~CConsoleBreak() {
    g_graph = nullptr;
    SetConsoleCtrlHandler(OnConsoleBreak, FALSE);
}
