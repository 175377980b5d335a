/*
 * Counts the handles that repeated runs of a callback leave open. It asks Windows for the
 * process's own handle count; where that fails or gives 0, it walks the system-wide handle table
 * and counts the entries that carry its process id. The callback has to run once before the first
 * count is taken, or its one-time setup would show as a leak.
 */
#include "handleleaks.h"

#include <windows.h>

#include <vector>

namespace {

// Handles this process holds, or -1 where the runtime does not report them.
long CountProcessHandles() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) return static_cast<long>(count);

    // Some runtimes answer 0 there; the system handle table still tells.
    struct HandleEntry {
        ULONG processId;
        BYTE objectType;
        BYTE flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    struct HandleTable {
        ULONG count;
        HandleEntry entries[1];
    };
    using QueryFunction = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const auto query =
        ntdll ? reinterpret_cast<QueryFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")))
              : nullptr;
    if (!query) return -1;
    const ULONG kSystemHandleInformation = 16;
    const LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
    std::vector<BYTE> buffer(1 << 16);
    LONG status;
    ULONG needed = 0;
    // The table's size is not known ahead, so the buffer doubles from 64 KB while the call finds
    // it too small. At 64 MB the loop ends with that status still set, and the check below returns
    // -1.
    while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
               kInfoLengthMismatch &&
           buffer.size() < (1u << 26))
        buffer.resize(buffer.size() * 2);
    if (status != 0) return -1;
    const HandleTable* table = reinterpret_cast<const HandleTable*>(buffer.data());
    long own = 0;
    for (ULONG i = 0; i < table->count; ++i)
        if (table->entries[i].processId == GetCurrentProcessId()) ++own;
    return own;
}

}  // namespace

bool CountLeakedHandles(const std::function<void()>& cycle, long* pLeaked) {
    cycle();
    const long before = CountProcessHandles();
    if (before < 0) return false;
    // A cycle that leaves one handle open each time gives 10.
    for (int i = 0; i < 10; ++i) cycle();
    *pLeaked = CountProcessHandles() - before;
    return true;
}
