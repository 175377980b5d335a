/*
 * Counts requests in the hooks that run before the allocator, so a request that then fails counts
 * too. The counter is interlocked because threads allocate concurrently.
 */
#include "taskmemoryspy.h"

LONG CTaskMemorySpy::Allocations() const {
    // Exchanging 0 for 0 changes nothing and returns the value atomically.
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_allocations), 0, 0);
}

STDMETHODIMP CTaskMemorySpy::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMallocSpy) {
        *ppv = static_cast<IMallocSpy*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

SIZE_T STDMETHODCALLTYPE CTaskMemorySpy::PreAlloc(SIZE_T cbRequest) {
    InterlockedIncrement(&m_allocations);
    return cbRequest;
}

SIZE_T STDMETHODCALLTYPE CTaskMemorySpy::PreRealloc(void* pRequest, SIZE_T cbRequest,
                                                    void** ppNewRequest, BOOL) {
    InterlockedIncrement(&m_allocations);
    *ppNewRequest = pRequest;
    return cbRequest;
}
