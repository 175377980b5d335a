/*
 * Turns a filter graph's queued events into an HRESULT and error text. Attach must succeed first,
 * since draining uses the event interface it stores and waiting also uses the handle.
 * WaitForSignal drains before each wait, so a failure or end of stream already queued is reported
 * ahead of the signal.
 */
#include "graphevents.h"

#include <evcode.h>

#include "channelptr.h"
#include "errortext.h"

HRESULT CGraphEvents::Attach(IGraphBuilder* graph, TavrinChannel* channel, std::string& error) {
    m_channel = channel;
    HRESULT hr = graph->QueryInterface(IID_IMediaEvent, m_events.PPV());
    if (FAILED(hr)) {
        error = "the filter graph has no event queue: " + DescribeHResult(hr);
        return hr;
    }
    OAEVENT handle = 0;
    hr = m_events->GetEventHandle(&handle);
    if (FAILED(hr)) {
        error = "cannot get the filter graph's event handle: " + DescribeHResult(hr);
        return hr;
    }
    m_handle = reinterpret_cast<HANDLE>(handle);
    return S_OK;
}

HRESULT CGraphEvents::Drain(bool* completed, std::string& error) {
    long code = 0;
    LONG_PTR first = 0, second = 0;
    HRESULT failure = S_OK;
    // The zero timeout makes GetEvent return at once when the queue is empty. The loop goes on
    // past a failure so that later events are taken and freed too, while the first failure keeps
    // its code and text.
    while (m_events->GetEvent(&code, &first, &second, 0) == S_OK) {
        if (code == EC_COMPLETE && completed) *completed = true;
        if (failure == S_OK) {
            if (code == EC_ERRORABORT || code == EC_ERRORABORTEX) {
                failure = static_cast<HRESULT>(first);
                // An abort that carries a success code, such as 0, must still fail, or the caller
                // would carry on.
                if (SUCCEEDED(failure)) failure = E_FAIL;
                error = "the filter graph stopped with an error: " + DescribeHResult(failure);
                if (m_channel && TavrinCheckGraphEvent(m_channel, code, first) != TAVRIN_OK) {
                    error = ChannelError(m_channel);
                }
            } else if (code == EC_DEVICE_LOST && second == 0) {
                // A second parameter of 0 means removal; a device that comes back posts the same
                // event with 1.
                failure = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
                error = "the capture device was removed";
            } else if (code == EC_USERABORT) {
                failure = E_ABORT;
                error = "the filter graph was stopped by its user";
            }
        }
        m_events->FreeEventParams(code, first, second);
    }
    return failure;
}

HRESULT CGraphEvents::WaitForSignal(HANDLE signal, DWORD timeoutMs, std::string& error) {
    const DWORD start = GetTickCount();
    for (;;) {
        bool completed = false;
        const HRESULT hr = Drain(&completed, error);
        if (FAILED(hr)) return hr;
        if (completed) return S_FALSE;
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        const DWORD spent = GetTickCount() - start;
        const HANDLE handles[2] = {signal, m_handle};
        const DWORD waited = spent >= timeoutMs ? WAIT_TIMEOUT
                                                : WaitForMultipleObjects(2, handles, FALSE, timeoutMs - spent);
        if (waited == WAIT_OBJECT_0) return S_OK;
        if (waited != WAIT_OBJECT_0 + 1) {
            error = FormatText("time-out: the source gave nothing within %lu ms",
                               static_cast<unsigned long>(timeoutMs));
            return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        }
    }
}
