// Owners of handles, each kind closed by its own call, and of mapped views.
#pragma once

#include <windows.h>

// Each kind of handle: its type, the value that means "none" (the one its
// opening call fails with), and the call that closes it.

// Kernel objects that report failure with a null handle (events, mappings,
// processes, threads).
struct CNullHandleTraits {
    using Handle = HANDLE;
    static HANDLE Empty() { return nullptr; }
    static void Close(HANDLE handle) { CloseHandle(handle); }
};

// Files, and other objects whose opening calls fail with INVALID_HANDLE_VALUE
// (snapshots of the process list).
struct CFileHandleTraits {
    using Handle = HANDLE;
    static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE handle) { CloseHandle(handle); }
};

// Searches of FindFirstFile, which fails with INVALID_HANDLE_VALUE.
struct CFindHandleTraits {
    using Handle = HANDLE;
    static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE search) { FindClose(search); }
};

// Waits of RegisterWaitForSingleObject. Closing one waits for a callback
// that runs to return, so that nothing the callback uses goes before it.
struct CWaitHandleTraits {
    using Handle = HANDLE;
    static HANDLE Empty() { return nullptr; }
    static void Close(HANDLE wait) { UnregisterWaitEx(wait, INVALID_HANDLE_VALUE); }
};

// Registry keys, which their opening calls leave null on failure.
struct CRegKeyTraits {
    using Handle = HKEY;
    static HKEY Empty() { return nullptr; }
    static void Close(HKEY key) { RegCloseKey(key); }
};

// Modules of LoadLibrary.
struct CModuleTraits {
    using Handle = HMODULE;
    static HMODULE Empty() { return nullptr; }
    static void Close(HMODULE module) { FreeLibrary(module); }
};

// Activation contexts of CreateActCtx, which fails with INVALID_HANDLE_VALUE.
struct CActCtxTraits {
    using Handle = HANDLE;
    static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE context) { ReleaseActCtx(context); }
};

// Owns one handle and closes it on destruction. Holds Traits::Empty() while
// nothing is open.
template <class Traits>
class CScopedHandle {
public:
    using Handle = typename Traits::Handle;

    CScopedHandle() = default;
    ~CScopedHandle() { Close(); }
    CScopedHandle(const CScopedHandle&) = delete;
    CScopedHandle& operator=(const CScopedHandle&) = delete;
    // Moved from, so that a value that holds one can be returned.
    CScopedHandle(CScopedHandle&& other) noexcept : m_handle(other.Detach()) {}

    Handle Get() const { return m_handle; }
    bool IsOpen() const { return m_handle != Traits::Empty(); }

    // Takes ownership of handle, which may be the empty value; closes the old one.
    void Reset(Handle handle) {
        Close();
        m_handle = handle;
    }

    // For an opening call's out parameter: closes the held handle first.
    Handle* Receive() {
        Close();
        return &m_handle;
    }

    // Gives the handle up without closing it.
    Handle Detach() {
        const Handle handle = m_handle;
        m_handle = Traits::Empty();
        return handle;
    }

    void Close() {
        if (IsOpen()) {
            Traits::Close(m_handle);
            m_handle = Traits::Empty();
        }
    }

    void Swap(CScopedHandle& other) {
        const Handle handle = m_handle;
        m_handle = other.m_handle;
        other.m_handle = handle;
    }

private:
    Handle m_handle = Traits::Empty();
};

using CKernelHandle = CScopedHandle<CNullHandleTraits>;
using CFileHandle = CScopedHandle<CFileHandleTraits>;
using CFindHandle = CScopedHandle<CFindHandleTraits>;
using CRegisteredWait = CScopedHandle<CWaitHandleTraits>;
using CRegKey = CScopedHandle<CRegKeyTraits>;
using CModuleHandle = CScopedHandle<CModuleTraits>;
using CActCtxHandle = CScopedHandle<CActCtxTraits>;

// Owns a view from MapViewOfFile; null while none is held.
class CMappedView {
public:
    CMappedView() = default;
    ~CMappedView() {
        if (m_view) UnmapViewOfFile(m_view);
    }
    CMappedView(const CMappedView&) = delete;
    CMappedView& operator=(const CMappedView&) = delete;

    void* Get() const { return m_view; }

    // The committed bytes from the held view's start as the system maps
    // them, whole pages; 0 without a view, and 0 with ERROR_INVALID_ADDRESS
    // when its first page is only reserved. The one measure of how much of a
    // section may be touched: a section made by someone else may be smaller
    // than asked for, or reserved (SEC_RESERVE) and faulting.
    SIZE_T QuerySize() const {
        MEMORY_BASIC_INFORMATION info = {};
        if (!m_view || VirtualQuery(m_view, &info, sizeof info) == 0) return 0;
        if (info.State == MEM_COMMIT) return info.RegionSize;
        SetLastError(ERROR_INVALID_ADDRESS);
        return 0;
    }

    // Takes ownership of view (may be null); unmaps the old one.
    void Reset(void* view) {
        if (m_view) UnmapViewOfFile(m_view);
        m_view = view;
    }

    // Unmaps the held view. On failure the view stays held and the thread's
    // last error tells why.
    bool Unmap() {
        if (!m_view) return true;
        if (!UnmapViewOfFile(m_view)) return false;
        m_view = nullptr;
        return true;
    }

private:
    void* m_view = nullptr;
};
