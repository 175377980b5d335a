#include "consolebreak.h"

#include <evcode.h>

#include <mutex>

namespace {

// The graph that Ctrl+C stops; the console's handler has no context of its
// own. The lock keeps the graph from going while a handler posts to it.
std::mutex g_lock;
IMediaEventSink* g_graph = nullptr;
bool g_requested = false;
ULONGLONG g_firstPress = 0;
std::once_flag g_installed;

// Runs on a thread the system starts, which is in the process's
// multithreaded apartment like the graph's users.
BOOL WINAPI OnConsoleBreak(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    std::lock_guard<std::mutex> hold(g_lock);
    const ULONGLONG now = GetTickCount64();
    if (g_requested) {
        // A run that has not ended as asked. Not ExitProcess: its detach
        // notifications could wait on what hangs.
        if (now - g_firstPress >= kConsoleBreakPatienceMs) {
            TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
        }
        return TRUE;
    }
    g_requested = true;
    g_firstPress = now;
    if (g_graph) g_graph->Notify(EC_USERABORT, 0, 0);
    return TRUE;
}

}  // namespace

CConsoleBreak::CConsoleBreak() {
    std::call_once(g_installed, [] { SetConsoleCtrlHandler(OnConsoleBreak, TRUE); });
}

void CConsoleBreak::Watch(IMediaEventSink* graph) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_graph = graph;
    if (g_graph && g_requested) g_graph->Notify(EC_USERABORT, 0, 0);
}

bool CConsoleBreak::Requested() const {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_requested;
}
