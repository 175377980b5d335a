#pragma once
// An owned Win32 event.

#include <windows.h>
#include "scopedhandle.h"

class CAMEvent {
public:
    // Auto-reset unless fManualReset; *phr, when given, receives the failure
    // to create it.
    explicit CAMEvent(BOOL fManualReset = FALSE, HRESULT* phr = nullptr) {
        m_hEvent.Reset(CreateEventW(nullptr, fManualReset, FALSE, nullptr));
        if (!m_hEvent.IsOpen() && phr) *phr = HRESULT_FROM_WIN32(GetLastError());
    }

    operator HANDLE() const { return m_hEvent.Get(); }
    void Set() { SetEvent(m_hEvent.Get()); }
    void Reset() { ResetEvent(m_hEvent.Get()); }
    BOOL Wait(DWORD dwTimeout = INFINITE) {
        return WaitForSingleObject(m_hEvent.Get(), dwTimeout) == WAIT_OBJECT_0;
    }
    // Signalled now; takes the signal of an auto-reset event.
    BOOL Check() { return Wait(0); }

private:
    CKernelHandle m_hEvent;
};
