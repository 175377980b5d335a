#include "consolebreak.h"

#include <evcode.h>

#include <mutex>

namespace {

// The graph that Ctrl+C stops; the console's handler has no context of its
// own. The lock keeps the graph from going while a handler posts to it.
std::mutex g_lock;
IMediaEventSink* g_graph = nullptr;
std::once_flag g_installed;

// Runs on a thread the system starts, which is in the process's
// multithreaded apartment like the graph's users.
BOOL WINAPI OnConsoleBreak(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_graph) g_graph->Notify(EC_USERABORT, 0, 0);
    return TRUE;
}

}  // namespace

CConsoleBreak::CConsoleBreak(IMediaEventSink* graph) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_graph = graph;
    }
    std::call_once(g_installed, [] { SetConsoleCtrlHandler(OnConsoleBreak, TRUE); });
}

CConsoleBreak::~CConsoleBreak() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_graph = nullptr;
}
