#pragma once
// Counts the allocations the process makes, so that a code path can be shown
// to allocate nothing. Four kinds are counted:
//   operator new   every form of the global operator new (replaced here);
//   CRT            malloc, calloc, realloc and friends called from this
//                  executable (its import table is rewritten);
//   Win32          HeapAlloc, LocalAlloc, GlobalAlloc, VirtualAlloc and BSTR
//                  allocations called from this executable;
//   task memory    CoTaskMemAlloc/CoTaskMemRealloc anywhere in the process,
//                  through a registered malloc spy.
// The filter and base class code linked into this executable is covered by
// all four; code inside system DLLs only by the task-memory count.

#include <windows.h>

#include <string>

struct AllocationCounts {
    LONG operatorNew = 0;
    LONG crt = 0;
    LONG win32 = 0;
    LONG taskMemory = 0;

    LONG Total() const { return operatorNew + crt + win32 + taskMemory; }
    AllocationCounts operator-(const AllocationCounts& earlier) const;
};

class CAllocationCounter {
public:
    // Rewrites the imports and registers the spy; COM must be initialised.
    static void Install();
    static void Uninstall();
    static AllocationCounts Snapshot();

    // Makes one allocation of each kind and reports, per kind, whether it was
    // seen, e.g. "operator new ok, CRT ok, Win32 ok, task memory ok".
    static std::string CheckHooks();
};
