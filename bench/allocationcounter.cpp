/*
 * Keeps four running totals of allocations and turns them into differences. The totals are raised
 * by the replaced operator new, by wrappers that Install puts into the executable's import table,
 * and by the malloc spy, whose figure Snapshot adds in. The wrappers forward through pointers that
 * Install fills, so CRT and Win32 calls count only after it has run, while operator new counts
 * from the start of the process. To measure a stretch of code, take a Snapshot before and after it
 * and subtract; CheckHooks does this around one allocation of each kind.
 */
#include "allocationcounter.h"

#include <objbase.h>
#include <oleauto.h>

#include <cstdlib>
#include <malloc.h>
#include <new>

#include "importpatch.h"
#include "taskmemoryspy.h"

namespace {

// Whichever thread allocates raises these, hence the interlocked increments. Nothing sets them
// back to zero, so only the difference of two snapshots says something about a stretch of code.
volatile LONG g_operatorNew = 0;
volatile LONG g_crt = 0;
volatile LONG g_win32 = 0;
CTaskMemorySpy g_spy;
// Tells Uninstall whether there is a spy to revoke, and CheckHooks which of the two task-memory
// paths to name.
bool g_spyRegistered = false;
// Where the hook check stores its blocks, so that the compiler keeps them.
void* volatile g_checkBlock = nullptr;

// One hook per imported allocator: count, then call the original.
#define COUNTING_HOOK(counter, ret, conv, name, params, args)     \
    using name##_fn = ret(conv*) params;                         \
    name##_fn g_real_##name = nullptr;                           \
    ret conv Count_##name params {                               \
        InterlockedIncrement(&counter);                          \
        return g_real_##name args;                               \
    }

// Each use defines a pointer type, the saved original and the wrapper: here malloc_fn,
// g_real_malloc and Count_malloc. The counter goes up before the call, so an allocation that fails
// is counted too, and so is a realloc that only shrinks a block.
COUNTING_HOOK(g_crt, void*, __cdecl, malloc, (size_t n), (n))
COUNTING_HOOK(g_crt, void*, __cdecl, calloc, (size_t c, size_t n), (c, n))
COUNTING_HOOK(g_crt, void*, __cdecl, realloc, (void* p, size_t n), (p, n))
COUNTING_HOOK(g_crt, void*, __cdecl, _aligned_malloc, (size_t n, size_t a), (n, a))
COUNTING_HOOK(g_crt, void*, __cdecl, _aligned_realloc, (void* p, size_t n, size_t a), (p, n, a))
COUNTING_HOOK(g_crt, char*, __cdecl, _strdup, (const char* s), (s))
COUNTING_HOOK(g_crt, wchar_t*, __cdecl, _wcsdup, (const wchar_t* s), (s))
COUNTING_HOOK(g_win32, LPVOID, WINAPI, HeapAlloc, (HANDLE h, DWORD f, SIZE_T n), (h, f, n))
COUNTING_HOOK(g_win32, LPVOID, WINAPI, HeapReAlloc, (HANDLE h, DWORD f, LPVOID p, SIZE_T n),
              (h, f, p, n))
COUNTING_HOOK(g_win32, HLOCAL, WINAPI, LocalAlloc, (UINT f, SIZE_T n), (f, n))
COUNTING_HOOK(g_win32, HLOCAL, WINAPI, LocalReAlloc, (HLOCAL p, SIZE_T n, UINT f), (p, n, f))
COUNTING_HOOK(g_win32, HGLOBAL, WINAPI, GlobalAlloc, (UINT f, SIZE_T n), (f, n))
COUNTING_HOOK(g_win32, HGLOBAL, WINAPI, GlobalReAlloc, (HGLOBAL p, SIZE_T n, UINT f), (p, n, f))
COUNTING_HOOK(g_win32, LPVOID, WINAPI, VirtualAlloc, (LPVOID p, SIZE_T n, DWORD t, DWORD f),
              (p, n, t, f))
COUNTING_HOOK(g_win32, BSTR, WINAPI, SysAllocString, (const OLECHAR* s), (s))
COUNTING_HOOK(g_win32, BSTR, WINAPI, SysAllocStringLen, (const OLECHAR* s, UINT n), (s, n))
COUNTING_HOOK(g_win32, BSTR, WINAPI, SysAllocStringByteLen, (LPCSTR s, UINT n), (s, n))
#undef COUNTING_HOOK

// CoTaskMemAlloc is hooked in the import table only when no spy can be
// registered; the spy sees the whole process.
volatile LONG g_taskMemoryImports = 0;
using CoTaskMemAlloc_fn = LPVOID(WINAPI*)(SIZE_T);
using CoTaskMemRealloc_fn = LPVOID(WINAPI*)(LPVOID, SIZE_T);
// Both stay null while the spy is registered, because only the fallback branch of Install patches
// these imports.
CoTaskMemAlloc_fn g_real_CoTaskMemAlloc = nullptr;
CoTaskMemRealloc_fn g_real_CoTaskMemRealloc = nullptr;
// Has a counter of its own, which Snapshot adds to the spy's figure. It stays at zero as long as
// the spy does the counting.
LPVOID WINAPI Count_CoTaskMemAlloc(SIZE_T n) {
    InterlockedIncrement(&g_taskMemoryImports);
    return g_real_CoTaskMemAlloc(n);
}
LPVOID WINAPI Count_CoTaskMemRealloc(LPVOID p, SIZE_T n) {
    InterlockedIncrement(&g_taskMemoryImports);
    return g_real_CoTaskMemRealloc(p, n);
}

// Fn is deduced from the wrapper and from the saved pointer alike, so a wrapper whose signature or
// calling convention differs from its original does not compile. When PatchImport reports failure,
// *original keeps its null.
template <typename Fn>
void Patch(const char* name, Fn hook, Fn* original) {
    void* previous = nullptr;
    if (PatchImport(GetModuleHandleW(nullptr), name, reinterpret_cast<void*>(hook), &previous))
        *original = reinterpret_cast<Fn>(previous);
}

// The replaced operator new allocates through the original malloc, so that a
// single allocation counts once.
void* RawAllocate(size_t n) {
    // operator new must give a non-null pointer even for zero bytes, whereas malloc(0) may return
    // null. Asking for one byte keeps null as the sign of failure alone.
    if (n == 0) n = 1;
    // The saved pointer is null until Install has patched malloc, as when a static constructor
    // allocates; the direct call serves until then.
    return g_real_malloc ? g_real_malloc(n) : std::malloc(n);
}

// Blocks from here can be released only with _aligned_free, so the aligned forms of operator
// delete have to stay paired with this function.
void* RawAllocateAligned(size_t n, size_t alignment) {
    if (n == 0) n = 1;
    return g_real__aligned_malloc ? g_real__aligned_malloc(n, alignment)
                                  : _aligned_malloc(n, alignment);
}

// Counts before allocating, so a request that ends in bad_alloc is in the total as well.
void* CountedNew(size_t n) {
    InterlockedIncrement(&g_operatorNew);
    void* p = RawAllocate(n);
    if (!p) throw std::bad_alloc();
    return p;
}

void* CountedNewAligned(size_t n, std::align_val_t alignment) {
    InterlockedIncrement(&g_operatorNew);
    void* p = RawAllocateAligned(n, static_cast<size_t>(alignment));
    if (!p) throw std::bad_alloc();
    return p;
}

// Goes to RawAllocate rather than CountedNew, because an exception leaving a noexcept function
// would end the process. The caller gets null instead.
void* CountedNewNoThrow(size_t n) noexcept {
    InterlockedIncrement(&g_operatorNew);
    return RawAllocate(n);
}

void* CountedNewAlignedNoThrow(size_t n, std::align_val_t alignment) noexcept {
    InterlockedIncrement(&g_operatorNew);
    return RawAllocateAligned(n, static_cast<size_t>(alignment));
}

}  // namespace

// All forms are replaced together, so that each block comes from the allocator its matching delete
// expects. Array and single-object forms share one counter.
void* operator new(size_t n) { return CountedNew(n); }
void* operator new[](size_t n) { return CountedNew(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return CountedNewNoThrow(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return CountedNewNoThrow(n); }
void* operator new(size_t n, std::align_val_t a) { return CountedNewAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return CountedNewAligned(n, a); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return CountedNewAlignedNoThrow(n, a);
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return CountedNewAlignedNoThrow(n, a);
}
// The unaligned forms of new all take their memory from malloc, so free fits each of these; the
// size is not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// _aligned_malloc returns an address inside a larger block, so handing it to free would corrupt
// the heap. The compiler selects these forms for types aligned more strictly than plain new
// guarantees.
void operator delete(void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    _aligned_free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    _aligned_free(p);
}

// The later snapshot stands on the left: a crt of 57 less an earlier 55 gives 2.
AllocationCounts AllocationCounts::operator-(const AllocationCounts& earlier) const {
    AllocationCounts d;
    d.operatorNew = operatorNew - earlier.operatorNew;
    d.crt = crt - earlier.crt;
    d.win32 = win32 - earlier.win32;
    d.taskMemory = taskMemory - earlier.taskMemory;
    return d;
}

void CAllocationCounter::Install() {
    Patch("malloc", &Count_malloc, &g_real_malloc);
    Patch("calloc", &Count_calloc, &g_real_calloc);
    Patch("realloc", &Count_realloc, &g_real_realloc);
    Patch("_aligned_malloc", &Count__aligned_malloc, &g_real__aligned_malloc);
    Patch("_aligned_realloc", &Count__aligned_realloc, &g_real__aligned_realloc);
    Patch("_strdup", &Count__strdup, &g_real__strdup);
    Patch("_wcsdup", &Count__wcsdup, &g_real__wcsdup);
    Patch("HeapAlloc", &Count_HeapAlloc, &g_real_HeapAlloc);
    Patch("HeapReAlloc", &Count_HeapReAlloc, &g_real_HeapReAlloc);
    Patch("LocalAlloc", &Count_LocalAlloc, &g_real_LocalAlloc);
    Patch("LocalReAlloc", &Count_LocalReAlloc, &g_real_LocalReAlloc);
    Patch("GlobalAlloc", &Count_GlobalAlloc, &g_real_GlobalAlloc);
    Patch("GlobalReAlloc", &Count_GlobalReAlloc, &g_real_GlobalReAlloc);
    Patch("VirtualAlloc", &Count_VirtualAlloc, &g_real_VirtualAlloc);
    Patch("SysAllocString", &Count_SysAllocString, &g_real_SysAllocString);
    Patch("SysAllocStringLen", &Count_SysAllocStringLen, &g_real_SysAllocStringLen);
    Patch("SysAllocStringByteLen", &Count_SysAllocStringByteLen, &g_real_SysAllocStringByteLen);

    // Registration fails if the process already has a malloc spy. The fallback then sees only the
    // calls made through this executable's imports, a narrower view than the spy's.
    g_spyRegistered = SUCCEEDED(CoRegisterMallocSpy(&g_spy));
    if (!g_spyRegistered) {
        Patch("CoTaskMemAlloc", &Count_CoTaskMemAlloc, &g_real_CoTaskMemAlloc);
        Patch("CoTaskMemRealloc", &Count_CoTaskMemRealloc, &g_real_CoTaskMemRealloc);
    }
}

// Takes back the spy only. The patched imports stay in place, so the CRT and Win32 totals go on
// rising; clearing the flag makes a second call do nothing.
void CAllocationCounter::Uninstall() {
    if (g_spyRegistered) CoRevokeMallocSpy();
    g_spyRegistered = false;
}

AllocationCounts CAllocationCounter::Snapshot() {
    AllocationCounts c;
    // Exchanging 0 for 0 changes nothing and serves as an atomic read. The totals are read one
    // after another, so allocations on other threads can fall between two of them.
    c.operatorNew = InterlockedCompareExchange(&g_operatorNew, 0, 0);
    c.crt = InterlockedCompareExchange(&g_crt, 0, 0);
    c.win32 = InterlockedCompareExchange(&g_win32, 0, 0);
    c.taskMemory = g_spy.Allocations() + InterlockedCompareExchange(&g_taskMemoryImports, 0, 0);
    return c;
}

std::string CAllocationCounter::CheckHooks() {
    const AllocationCounts before = Snapshot();

    int* object = new int(1);
    g_checkBlock = object;
    delete object;
    // The new above does not raise the CRT total, since RawAllocate goes round the wrapper; this
    // direct malloc is what tests that hook.
    void* block = std::malloc(24);
    g_checkBlock = block;
    std::free(block);
    void* heap = HeapAlloc(GetProcessHeap(), 0, 24);
    g_checkBlock = heap;
    HeapFree(GetProcessHeap(), 0, heap);
    void* task = CoTaskMemAlloc(24);
    g_checkBlock = task;
    CoTaskMemFree(task);

    // Taken before the text is built, because growing the string can itself call operator new and
    // would hide a hook that missed its test block.
    const AllocationCounts seen = Snapshot() - before;
    // Asks for more than zero rather than exactly one, so that allocations by other threads in the
    // meantime do not turn a working hook into a failure.
    auto state = [](LONG n) { return n > 0 ? "ok" : "NOT SEEN"; };
    std::string text = "operator new ";
    text += state(seen.operatorNew);
    text += ", CRT ";
    text += state(seen.crt);
    text += ", Win32 ";
    text += state(seen.win32);
    text += ", task memory ";
    text += state(seen.taskMemory);
    text += g_spyRegistered ? " (malloc spy)" : " (import hook)";
    return text;
}
