/*
 * Plays the answering side of the channel with no frame work: Start opens the two events, which
 * must already exist, provides a mapping that holds just a header with the frame size, and starts
 * a thread that answers each start event with a ready event. Stop ends the thread and can be
 * called at any stage, as Start does on its failures.
 */
#include "protocolresponder.h"

#include <cstring>

#include "benchsizes.h"
#include "frameregion.h"
#include "win32result.h"

HRESULT CProtocolResponder::Start(const std::string& baseName, LONG width, LONG height) {
    Stop();
    ChannelObjectNames names;
    if (!MakeChannelObjectNames(baseName, &names)) return E_OUTOFMEMORY;
    m_start.Reset(OpenEventA(EVENT_ALL_ACCESS, FALSE, names.start.c_str()));
    m_ready.Reset(OpenEventA(EVENT_ALL_ACCESS, FALSE, names.ready.c_str()));
    m_mapping.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       sizeof(FrameHeader), names.mapping.c_str()));
    if (!m_start.IsOpen() || !m_ready.IsOpen() || !m_mapping.IsOpen()) {
        const HRESULT hr = HResultFromLastError();
        Stop();
        // Keeps a failed start from returning success if the last error happened to be 0.
        return FAILED(hr) ? hr : E_FAIL;
    }
    {
        CMappedView view;
        view.Reset(MapViewOfFile(m_mapping.Get(), FILE_MAP_WRITE, 0, 0, sizeof(FrameHeader)));
        const FrameHeader header = {0, width, height};
        if (view.Get()) std::memcpy(view.Get(), &header, sizeof header);
    }
    // Stop leaves the flag at 1, so without this a restarted thread would end at once.
    m_stop = 0;
    m_thread.Reset(CreateThread(nullptr, 0, &CProtocolResponder::Respond, this, 0, nullptr));
    if (!m_thread.IsOpen()) {
        const HRESULT hr = HResultFromLastError();
        Stop();
        return hr;
    }
    return S_OK;
}

void CProtocolResponder::Stop() {
    if (m_thread.IsOpen()) {
        InterlockedExchange(&m_stop, 1);
        // The thread uses both events until it ends, so they may be closed only after this wait.
        WaitForSingleObject(m_thread.Get(), INFINITE);
        m_thread.Close();
    }
    m_start.Close();
    m_ready.Close();
    m_mapping.Close();
}

DWORD WINAPI CProtocolResponder::Respond(void* self) {
    auto* responder = static_cast<CProtocolResponder*>(self);
    // Exchanging 0 for 0 changes nothing and serves as an atomic read of the flag.
    while (!InterlockedCompareExchange(&responder->m_stop, 0, 0)) {
        // With a timeout of 0 the loop polls instead of sleeping: it answers without a wake-up
        // delay and sees the stop flag promptly, but keeps a processor busy until Stop.
        if (WaitForSingleObject(responder->m_start.Get(), 0) == WAIT_OBJECT_0)
            SetEvent(responder->m_ready.Get());
    }
    return 0;
}
