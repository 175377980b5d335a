#pragma once
// An output pin that delivers samples to a downstream IMemInputPin.

#include <windows.h>
#include <strmif.h>
#include "basepin.h"

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                   LPCWSTR pName);
    ~CBaseOutputPin() override;

    // Chooses the allocator (DecideAllocator).
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // The peer must take samples through IMemInputPin.
    HRESULT CheckConnect(IPin* pPin) override;
    // Decommits and releases the allocator and the peer's IMemInputPin.
    HRESULT BreakConnect() override;
    // Commit and decommit the allocator (VFW_E_NO_ALLOCATOR when there is none).
    HRESULT Active() override;
    HRESULT Inactive() override;

    // First the input pin's allocator, else one of InitAllocator; each sized
    // by DecideBufferSize and handed to the input pin with NotifyAllocator.
    virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc);
    // Sets the buffer count and size on pAlloc; ppropInputRequest holds what
    // the input pin asked for (cbAlign at least 1).
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc,
                                     ALLOCATOR_PROPERTIES* ppropInputRequest) = 0;
    // A new CLSID_MemoryAllocator.
    virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);
    // For DecideBufferSize: asks pAlloc for at least cBuffers buffers of at
    // least cbBuffer bytes, more where pRequest asks for more. E_FAIL when
    // the buffers granted are smaller than cbBuffer.
    static HRESULT SetMinimumBuffers(IMemAllocator* pAlloc, const ALLOCATOR_PROPERTIES* pRequest,
                                     long cBuffers, long cbBuffer);

    // An empty sample from the allocator; may wait for one to come back.
    virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime, DWORD dwFlags);
    // Each returns VFW_E_NOT_CONNECTED while unconnected, else the peer's answer.
    virtual HRESULT Deliver(IMediaSample* pSample);
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    // Calls meant for input pins: E_UNEXPECTED.
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

protected:
    IMemAllocator* m_pAllocator = nullptr;  // referenced
    IMemInputPin* m_pInputPin = nullptr;    // the peer's, referenced
};
