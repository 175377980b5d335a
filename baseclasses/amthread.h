#pragma once
// A worker thread that takes one request at a time from a controlling thread.

#include <windows.h>
#include "amevent.h"
#include "critsec.h"
#include "scopedhandle.h"

// The controlling thread calls CallWorker, which waits until the worker has
// answered with Reply. The worker takes requests with GetRequest (waiting)
// or CheckRequest (peeking, so that a loop can look between pieces of work);
// a request stays pending until the worker replies.
class CAMThread {
public:
    // *phr, when given, receives a failure to make the events.
    explicit CAMThread(HRESULT* phr = nullptr);
    // Waits for the thread to end; the derived class must have ended it.
    virtual ~CAMThread();
    CAMThread(const CAMThread&) = delete;
    CAMThread& operator=(const CAMThread&) = delete;

    // Starts the thread; FALSE when it runs already or cannot start.
    BOOL Create();
    // Waits for the thread to end and closes its handle.
    void Close();
    BOOL ThreadExists() const { return m_hThread.IsOpen(); }

    // Hands dwParam to the worker and returns its reply; E_FAIL without a thread.
    DWORD CallWorker(DWORD dwParam);

    // Worker side.
    DWORD GetRequest();
    BOOL CheckRequest(DWORD* pParam);
    void Reply(DWORD dwReturnVal);
    // Signalled while a request is pending.
    HANDLE GetRequestHandle() const { return m_EventSend; }
    DWORD GetRequestParam() const { return m_dwParam; }

    // Serialises controlling threads.
    CCritSec m_AccessLock;

protected:
    virtual DWORD ThreadProc() = 0;

private:
    static DWORD WINAPI InitialThreadProc(LPVOID pv);

    CKernelHandle m_hThread;
    CAMEvent m_EventSend;      // manual reset: pending until Reply
    CAMEvent m_EventComplete;  // auto reset: the reply is there
    DWORD m_dwParam = 0;
    DWORD m_dwReturnVal = 0;
};
