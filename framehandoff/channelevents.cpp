#include "channelevents.h"

#include "channelnames.h"

void CChannelEvents::OpenEvents(LPCWSTR channelName) {
    m_start.Close();
    m_ready.Close();
    CAnsiString base;
    if (ChannelBaseName(channelName, &base) != S_OK) return;
    const CAnsiString startName = MakeStartEventName(base.Data());
    const CAnsiString readyName = MakeReadyEventName(base.Data());
    if (startName.Data()) m_start.Reset(OpenEventA(EVENT_ALL_ACCESS, FALSE, startName.Data()));
    if (readyName.Data()) m_ready.Reset(OpenEventA(EVENT_ALL_ACCESS, FALSE, readyName.Data()));
}

bool CChannelEvents::PollStart() {
    // A null handle never counts as signalled; skip the call that would fail.
    return m_start.IsOpen() && WaitForSingleObject(m_start.Get(), 0) == WAIT_OBJECT_0;
}

void CChannelEvents::SignalReady() {
    if (m_ready.IsOpen()) SetEvent(m_ready.Get());
}
