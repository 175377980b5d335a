#pragma once
// The module's entry point and the COM entry points DllGetClassObject and
// DllCanUnloadNow (declared by the system headers), serving g_Templates.

#include <windows.h>

// The module's instance handle, recorded at process attach; registration
// reads the module's path through it.
extern HINSTANCE g_hInst;

// Process attach records the instance handle and calls every class-table
// entry's m_lpfnInit with TRUE, process detach with FALSE. Returns TRUE.
extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID pv);
