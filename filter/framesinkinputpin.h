#pragma once
// The filter's only pin, "Input". It accepts fixed-size YUY2 video of at least
// 20 x 20 pixels and, for each sample the consumer asked for through the start
// event, lays the frame into the shared region and signals the ready event.
// The streaming thread never waits for the consumer.

#include "channelevents.h"
#include "renderedinputpin.h"

class CFrameSink;
class CFrameSinkFilter;

class CFrameSinkInputPin : public CRenderedInputPin {
public:
    CFrameSinkInputPin(CFrameSink* pSink, CFrameSinkFilter* pFilter, CCritSec* pLock,
                       CCritSec* pReceiveLock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;

    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP ReceiveCanBlock() override;

    // Replaces the event pair with the one named after channelName. The caller
    // holds the receive lock, so no hand-off sees the handles change.
    void OpenEvents(LPCWSTR channelName);

private:
    CFrameSink* const m_pSink;
    CCritSec* const m_pReceiveLock;
    CChannelEvents m_Events;
};

// Of a frame that arrives as two single-field samples only the field that
// comes second in time is taken; whole frames always are.
bool IsFieldSelected(DWORD typeSpecificFlags);
