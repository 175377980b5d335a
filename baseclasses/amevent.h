#pragma once
// An owned Win32 event.

#include <windows.h>

class CAMEvent {
public:
    // Auto-reset unless fManualReset; *phr, when given, receives the failure
    // to create it.
    explicit CAMEvent(BOOL fManualReset = FALSE, HRESULT* phr = nullptr) {
        m_hEvent = CreateEventW(nullptr, fManualReset, FALSE, nullptr);
        if (!m_hEvent && phr) *phr = HRESULT_FROM_WIN32(GetLastError());
    }
    ~CAMEvent() {
        if (m_hEvent) CloseHandle(m_hEvent);
    }
    CAMEvent(const CAMEvent&) = delete;
    CAMEvent& operator=(const CAMEvent&) = delete;

    operator HANDLE() const { return m_hEvent; }
    void Set() { SetEvent(m_hEvent); }
    void Reset() { ResetEvent(m_hEvent); }
    BOOL Wait(DWORD dwTimeout = INFINITE) {
        return WaitForSingleObject(m_hEvent, dwTimeout) == WAIT_OBJECT_0;
    }
    // Signalled now; takes the signal of an auto-reset event.
    BOOL Check() { return Wait(0); }

private:
    HANDLE m_hEvent;
};
