#pragma once
// The bench's side of the consumer process: launches this executable again
// as the consumer for one channel, hands it commands and collects the results.

#include <windows.h>

#include <string>

#include "consumercontrol.h"
#include "scopedhandle.h"

class CConsumerProcess {
public:
    CConsumerProcess() = default;
    // Tells the consumer to quit and waits for it; kills it if it hangs.
    ~CConsumerProcess();
    CConsumerProcess(const CConsumerProcess&) = delete;
    CConsumerProcess& operator=(const CConsumerProcess&) = delete;

    // Starts the consumer and waits until it has created the channel's events.
    HRESULT Launch(const std::string& tag, const std::string& baseName);

    // Runs one measuring window in the consumer; the graph must be running.
    HRESULT Measure(ConsumerMode mode, LONG width, LONG height, LONG warmupFrames,
                    double windowSeconds, ConsumerControlBlock& results);

private:
    HRESULT WaitDone(DWORD timeoutMs);

    CKernelHandle m_blockMapping;
    CMappedView m_blockView;
    ConsumerControlBlock* m_block = nullptr;  // in m_blockView
    CKernelHandle m_go;
    CKernelHandle m_done;
    CKernelHandle m_process;
};
