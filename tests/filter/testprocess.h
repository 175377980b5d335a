#pragma once
// What every sink test process has: a folder of its own with unique channel
// names in it, one multithreaded apartment, and a watchdog for the tests that
// could hang. The consumer's side of the channel comes from consumerchannel.h.

#include <windows.h>

#include <string>

#include "scopedhandle.h"

// Every test process works in its own temporary folder, which is its current
// directory. Channel names are relative file names, because the base name
// they give becomes part of kernel-object names, where a backslash would be a
// namespace separator. The folder and whatever is left in it go at exit.
const std::wstring& TestFolder();

// A relative channel name unique to this process and call: the unique name
// of tag, then ".tmp" (the 4 characters cut off for the base name).
std::wstring UniqueChannelName(const wchar_t* tag);

// Bounds a test that could hang: when the scope is not left within timeoutMs,
// the failure is printed and the process ends, so that the run fails instead
// of hanging.
class CWatchdog {
public:
    CWatchdog(DWORD timeoutMs, const char* what);
    ~CWatchdog();
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

private:
    static DWORD WINAPI Watch(void* self);
    CKernelHandle m_done;
    CKernelHandle m_thread;
    DWORD m_timeoutMs;
    const char* m_what;
};
