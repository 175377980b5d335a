#pragma once
// Answers the consumer's frame requests with no graph and no frame copy: a
// thread polls the start event with a time-out of 0, as the sink's pin does
// for every sample, and signals the ready event at once, and the region holds
// a header only. What the consumer measures against it is the cost of the
// hand-off's signalling alone under the runtime.

#include <windows.h>

#include <string>

#include "scopedhandle.h"

class CProtocolResponder {
public:
    CProtocolResponder() = default;
    ~CProtocolResponder() { Stop(); }
    CProtocolResponder(const CProtocolResponder&) = delete;
    CProtocolResponder& operator=(const CProtocolResponder&) = delete;

    // Opens the consumer's events, makes the channel's mapping with a header
    // for width x height, and starts answering.
    HRESULT Start(const std::string& baseName, LONG width, LONG height);
    // Stops answering and closes the mapping, so that a sink can make its own.
    void Stop();

private:
    static DWORD WINAPI Respond(void* self);

    CKernelHandle m_start;
    CKernelHandle m_ready;
    CKernelHandle m_mapping;
    CKernelHandle m_thread;
    volatile LONG m_stop = 0;
};
