#include "channelevents.h"

#include "channelnames.h"

namespace {

// handle takes the event name opened with access: S_OK, or why not.
HRESULT OpenChannelEvent(const CAnsiString& name, DWORD access, CKernelHandle* handle) {
    if (!name.Data()) return E_OUTOFMEMORY;
    handle->Reset(OpenEventA(access, FALSE, name.Data()));
    return handle->IsOpen() ? S_OK : HResultFromLastError();
}

}  // namespace

void CChannelEvents::OpenEvents(LPCWSTR channelName) {
    m_start.Close();
    m_ready.Close();
    m_refusal = S_OK;
    CAnsiString base;
    const HRESULT derived = ChannelBaseName(channelName, &base);
    if (derived != S_OK) {
        if (derived == E_OUTOFMEMORY) m_refusal = derived;
        return;
    }
    m_refusal = OpenChannelEvent(MakeStartEventName(base.Data()), SYNCHRONIZE, &m_start);
    const HRESULT ready = OpenChannelEvent(MakeReadyEventName(base.Data()), EVENT_MODIFY_STATE, &m_ready);
    if (m_refusal == S_OK) m_refusal = ready;
}

bool CChannelEvents::PollStart() {
    // A null handle never counts as signalled; skip the call that would fail.
    return m_start.IsOpen() && WaitForSingleObject(m_start.Get(), 0) == WAIT_OBJECT_0;
}

void CChannelEvents::SignalReady() {
    if (m_ready.IsOpen()) SetEvent(m_ready.Get());
}
