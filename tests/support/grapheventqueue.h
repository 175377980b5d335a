#pragma once
// Reading a filter graph's event queue in tests.

#include <vector>

#include <windows.h>
#include <control.h>

// Waits up to timeoutMs for an event of the given code, dropping others;
// true when one came. With 0 it looks only at the events queued now. *pParam1, when given, receives its first parameter.
bool WaitForGraphEvent(IMediaEventEx* pEvents, long code, DWORD timeoutMs,
                       LONG_PTR* pParam1 = nullptr);

// Empties the queue without waiting; the codes of its events in order.
std::vector<long> TakeGraphEvents(IMediaEventEx* pEvents);

// Empties the queue without waiting and counts the events of the given code.
int CountGraphEvents(IMediaEventEx* pEvents, long code);
