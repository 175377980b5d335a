#pragma once
// An input pin that takes samples through IMemInputPin.

#include <windows.h>
#include <strmif.h>
#include "basepin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                  LPCWSTR pName);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN

    // Adds IMemInputPin.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMemInputPin
    // The allocator chosen so far, else a new CLSID_MemoryAllocator.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    // The checks every sample passes: VFW_E_WRONG_STATE when stopped, S_FALSE
    // while flushing, VFW_E_RUNTIME_ERROR after a runtime error. Fills
    // m_SampleProps. A sample with a new media type that CheckMediaType
    // refuses ends the stream: runtime error, EndOfStream, EC_ERRORABORT and
    // VFW_E_INVALIDMEDIATYPE.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    // Receive for each sample while it answers S_OK.
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, long nSamples,
                                 long* nSamplesProcessed) override;
    // S_OK when the pin has no connected output pin downstream of the filter,
    // or one of those may block.
    STDMETHODIMP ReceiveCanBlock() override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;

    // IPin: under the object lock. EndFlush also clears a runtime error.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // Decommits and releases the allocator.
    HRESULT BreakConnect() override;
    // Clears flushing and runtime error and decommits the allocator
    // (S_OK when there is none).
    HRESULT Inactive() override;

    BOOL IsReadOnly() const { return m_bReadOnly; }
    BOOL IsFlushing() const { return m_bFlushing; }
    // S_OK while samples may flow; see Receive for the other results.
    virtual HRESULT CheckStreaming();

protected:
    // A sample arrived in pmt: S_OK when CheckMediaType takes it, else the
    // stream ends as Receive says.
    HRESULT CheckNewType(const CMediaType* pmt);

    IMemAllocator* m_pAllocator = nullptr;  // referenced
    bool m_bReadOnly = false;
    volatile bool m_bFlushing = false;
    // The properties of the sample in Receive. pMediaType, when set, is the
    // sample's own and lives as long as the sample.
    AM_SAMPLE2_PROPERTIES m_SampleProps = {};
};
