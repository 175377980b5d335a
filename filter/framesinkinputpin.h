#pragma once
// The filter's only pin, "Input". It accepts video of at least
// 20 x 20 pixels in YUY2, or in a format converted to YUY2 as the frame is
// laid (connectedpicture.h), that fits the format the consumer named, and,
// for each sample the consumer asked for through the start event, lays the
// frame into the shared region and signals the ready event. The streaming
// thread never waits for the consumer.

#include "channelevents.h"
#include "renderedinputpin.h"

class CFrameSink;
class CFrameSinkFilter;

class CFrameSinkInputPin : public CRenderedInputPin {
public:
    CFrameSinkInputPin(CFrameSink* pSink, CFrameSinkFilter* pFilter, CCritSec* pLock,
                       CCritSec* pReceiveLock, HRESULT* phr);

    // E_INVALIDARG for every refusal: no video, a subtype, format type or
    // block that ReadConnectedPicture refuses, a picture that
    // HasLayablePicture refuses with the sample size the type declares
    // (fixed or variable, DeclaredSampleSize), or one that does not fit the
    // named format (namedformatfit.h).
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // The connection's picture goes to the frame writer, which plans its
    // planes once; a broken connection takes it back.
    HRESULT SetMediaType(const CMediaType* pmt) override;
    HRESULT BreakConnect() override;
    // Whether a format the consumer names (pmt, null for none, else holding a
    // VIDEOINFOHEADER) fits the current connection: S_OK,
    // or VFW_E_TYPE_NOT_ACCEPTED. The caller holds the filter lock, which
    // guards the connection's type.
    HRESULT CheckNamedFormat(const AM_MEDIA_TYPE* pmt) const;

    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP ReceiveCanBlock() override;

    // Replaces the event pair with the one named after channelName. The caller
    // holds the receive lock, so no hand-off sees the handles change.
    void OpenEvents(LPCWSTR channelName);
    // Why the pair is not open (CChannelEvents::Refusal), with the receive
    // lock held.
    HRESULT EventsRefusal() const { return m_Events.Refusal(); }

private:
    // A type that came with the sample becomes the connection's type, so that
    // a format named later is checked against the frames that arrive.
    HRESULT TakeSampleType(IMediaSample* pSample);
    // Hands the connection's picture to the sink under the receive lock.
    void PassConnectedPicture();

    CFrameSink* const m_pSink;
    CCritSec* const m_pReceiveLock;
    CChannelEvents m_Events;
};

// Of a frame that arrives as two single-field samples only the field that
// comes second in time is taken; whole frames always are.
bool IsFieldSelected(DWORD typeSpecificFlags);
