/*
 * Runs the worker thread that fills and delivers the samples of a source's output pin. Active and
 * Inactive send commands through CallWorker; ThreadProc takes them and replies, and spends the
 * streaming time in DoBufferProcessingLoop. The order is fixed: CMD_INIT first, then CMD_PAUSE or
 * CMD_RUN to stream, CMD_STOP to leave the loop and CMD_EXIT to end the thread. Each command needs
 * a reply, as the caller waits for it.
 */
#include "sourcestream.h"

#include "source.h"

CSourceStream::CSourceStream(LPCTSTR pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName)
    : CAMThread(phr),
      CBaseOutputPin(pObjectName, pms, pms->pStateLock(), phr, pName),
      m_pFilter(pms) {
    const HRESULT hr = m_pFilter->AddPin(this);
    if (FAILED(hr) && phr) *phr = hr;
}

CSourceStream::~CSourceStream() {
    m_pFilter->RemovePin(this);
}

HRESULT CSourceStream::Active() {
    CAutoLock lock(m_pFilter->pStateLock());
    if (m_pFilter->IsActive()) return S_FALSE;
    if (!IsConnected()) return S_OK;

    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;
    // Init returns what ThreadProc replies, so a failure of OnThreadCreate on the worker arrives
    // here. Pause is enough to start delivery, since ThreadProc treats it like CMD_RUN.
    hr = ThreadExists() ? E_UNEXPECTED : Create() ? Init() : E_FAIL;
    if (SUCCEEDED(hr)) hr = Pause();
    if (FAILED(hr)) {
        // A worker that failed to start has ended already.
        Close();
        CBaseOutputPin::Inactive();
    }
    return hr;
}

HRESULT CSourceStream::Inactive() {
    CAutoLock lock(m_pFilter->pStateLock());
    if (!IsConnected()) return S_OK;

    // Decommitting first ends a wait of the worker for a free buffer.
    HRESULT hr = CBaseOutputPin::Inactive();
    if (FAILED(hr)) return hr;
    if (ThreadExists()) {
        // Stop ends DoBufferProcessingLoop, Exit ends ThreadProc, and Close comes last.
        hr = Stop();
        if (FAILED(hr)) return hr;
        hr = Exit();
        if (FAILED(hr)) return hr;
        Close();
    }
    return S_OK;
}

BOOL CSourceStream::CheckRequest(Command* pCom) {
    DWORD param = 0;
    if (!CAMThread::CheckRequest(&param)) return FALSE;
    if (pCom) *pCom = static_cast<Command>(param);
    return TRUE;
}

DWORD CSourceStream::ThreadProc() {
    Command com;
    do {
        com = GetRequest();
        if (com != CMD_INIT) Reply(static_cast<DWORD>(E_UNEXPECTED));
    } while (com != CMD_INIT);

    HRESULT hr = OnThreadCreate();
    if (FAILED(hr)) {
        OnThreadDestroy();
        Reply(static_cast<DWORD>(hr));
        return 1;
    }
    Reply(S_OK);

    do {
        com = GetRequest();
        switch (com) {
        case CMD_PAUSE:
        case CMD_RUN:
            // Replying before the loop frees the caller, which would otherwise wait until
            // streaming ends.
            Reply(S_OK);
            DoBufferProcessingLoop();
            break;
        case CMD_STOP:
        case CMD_EXIT:
            Reply(S_OK);
            break;
        default:
            Reply(static_cast<DWORD>(E_NOTIMPL));
            break;
        }
    } while (com != CMD_EXIT);

    hr = OnThreadDestroy();
    return FAILED(hr) ? 1 : 0;
}

HRESULT CSourceStream::DoBufferProcessingLoop() {
    OnThreadStartPlay();
    Command com;
    do {
        while (!CheckRequest(&com)) {
            IMediaSample* pSample = nullptr;
            HRESULT hr = GetDeliveryBuffer(&pSample, nullptr, nullptr, 0);
            if (FAILED(hr)) {
                // Decommitted: nothing to do until the next request.
                WaitForSingleObject(GetRequestHandle(), INFINITE);
                continue;
            }
            hr = FillBuffer(pSample);
            if (hr == S_OK) {
                hr = Deliver(pSample);
                pSample->Release();
                // Downstream refused or is stopping: wait for our own stop.
                if (hr != S_OK) return S_OK;
            } else if (hr == S_FALSE) {
                pSample->Release();
                DeliverEndOfStream();
                // Back in ThreadProc the worker waits in GetRequest until the next command.
                return S_OK;
            } else {
                pSample->Release();
                DeliverEndOfStream();
                m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
                return hr;
            }
        }
        // A request while streaming: answer it, and go on unless told to stop.
        if (com == CMD_RUN || com == CMD_PAUSE) {
            Reply(S_OK);
        } else if (com != CMD_STOP) {
            Reply(static_cast<DWORD>(E_UNEXPECTED));
        }
    } while (com != CMD_STOP);
    // CMD_STOP gets no reply here: it stays pending, and ThreadProc's next GetRequest returns it
    // again and answers it.
    return S_FALSE;
}

HRESULT CSourceStream::CheckMediaType(const CMediaType* pMediaType) {
    // Ends at the first position that GetMediaType does not answer with S_OK, so an override must
    // have such an end. With the default, position 0 is compared and position 1 gives
    // VFW_S_NO_MORE_ITEMS, hence E_FAIL.
    for (int i = 0;; ++i) {
        CMediaType mt;
        if (GetMediaType(i, &mt) != S_OK) return E_FAIL;
        if (mt == *pMediaType) return S_OK;
    }
}

HRESULT CSourceStream::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    return GetMediaType(pMediaType);
}

HRESULT CSourceStream::GetMediaType(CMediaType*) {
    return E_UNEXPECTED;
}
