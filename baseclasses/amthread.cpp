#include "amthread.h"

CAMThread::CAMThread(HRESULT* phr) : m_EventSend(TRUE, phr), m_EventComplete(FALSE, phr) {}

CAMThread::~CAMThread() {
    Close();
}

BOOL CAMThread::Create() {
    CAutoLock lock(&m_AccessLock);
    if (ThreadExists()) return FALSE;
    DWORD threadId = 0;
    m_hThread.Reset(CreateThread(nullptr, 0, InitialThreadProc, this, 0, &threadId));
    return m_hThread.IsOpen();
}

DWORD WINAPI CAMThread::InitialThreadProc(LPVOID pv) {
    return static_cast<CAMThread*>(pv)->ThreadProc();
}

void CAMThread::Close() {
    CAutoLock lock(&m_AccessLock);
    if (!m_hThread.IsOpen()) return;
    WaitForSingleObject(m_hThread.Get(), INFINITE);
    m_hThread.Close();
}

DWORD CAMThread::CallWorker(DWORD dwParam) {
    CAutoLock lock(&m_AccessLock);
    if (!ThreadExists()) return static_cast<DWORD>(E_FAIL);
    m_dwParam = dwParam;
    m_EventSend.Set();
    // Also wake when the thread has ended without replying.
    const HANDLE handles[2] = {m_EventComplete, m_hThread.Get()};
    if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0) {
        m_EventSend.Reset();
        return static_cast<DWORD>(E_FAIL);
    }
    return m_dwReturnVal;
}

DWORD CAMThread::GetRequest() {
    m_EventSend.Wait();
    return m_dwParam;
}

BOOL CAMThread::CheckRequest(DWORD* pParam) {
    if (!m_EventSend.Check()) return FALSE;
    if (pParam) *pParam = m_dwParam;
    return TRUE;
}

void CAMThread::Reply(DWORD dwReturnVal) {
    m_dwReturnVal = dwReturnVal;
    // The request is answered: it stops being pending before the caller wakes.
    m_EventSend.Reset();
    m_EventComplete.Set();
}
