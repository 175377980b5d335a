#pragma once
// An output pin of a CSource that fills and delivers samples on its own thread.

#include <windows.h>
#include "amthread.h"
#include "baseoutputpin.h"

class CSource;

// Active starts the worker thread, which then delivers samples from
// FillBuffer until FillBuffer answers S_FALSE (end of stream), delivery
// fails or the pin goes inactive; Inactive decommits the allocator, so that
// a wait for a buffer ends, and stops and ends the thread.
class CSourceStream : public CAMThread, public CBaseOutputPin {
public:
    // Adds itself to pms; *phr receives E_OUTOFMEMORY when that fails.
    CSourceStream(LPCTSTR pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName);
    // Removes itself from its filter.
    ~CSourceStream() override;

    HRESULT Active() override;
    HRESULT Inactive() override;
    using CBaseOutputPin::Run;

    // Accepts exactly the types that GetMediaType proposes.
    HRESULT CheckMediaType(const CMediaType* pMediaType) override;
    // Position 0 is GetMediaType(CMediaType*); there is no other.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // For pins with a single type; E_UNEXPECTED unless overridden.
    virtual HRESULT GetMediaType(CMediaType* pMediaType);

protected:
    // Fills pSample: S_OK delivers it, S_FALSE ends the stream, a failure
    // ends it too and sends EC_ERRORABORT.
    virtual HRESULT FillBuffer(IMediaSample* pSample) = 0;

    // Called on the worker thread as it starts, as it ends, and before each
    // run of the delivery loop.
    virtual HRESULT OnThreadCreate() { return S_OK; }
    virtual HRESULT OnThreadDestroy() { return S_OK; }
    virtual HRESULT OnThreadStartPlay() { return S_OK; }

    // Requests to the worker thread.
    enum Command { CMD_INIT, CMD_PAUSE, CMD_RUN, CMD_STOP, CMD_EXIT };
    HRESULT Init() { return static_cast<HRESULT>(CallWorker(CMD_INIT)); }
    HRESULT Exit() { return static_cast<HRESULT>(CallWorker(CMD_EXIT)); }
    HRESULT Run() { return static_cast<HRESULT>(CallWorker(CMD_RUN)); }
    HRESULT Pause() { return static_cast<HRESULT>(CallWorker(CMD_PAUSE)); }
    HRESULT Stop() { return static_cast<HRESULT>(CallWorker(CMD_STOP)); }
    Command GetRequest() { return static_cast<Command>(CAMThread::GetRequest()); }
    BOOL CheckRequest(Command* pCom);

    DWORD ThreadProc() override;
    // Gets, fills and delivers samples until a request comes or the stream ends.
    virtual HRESULT DoBufferProcessingLoop();

    CSource* m_pFilter;  // the owning source; the same object as CBasePin::m_pFilter
};
