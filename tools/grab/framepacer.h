// The grab's own pass-through filter between a file's decoder and the sink.
// The sink lays only a sample that comes while the consumer's request is
// open and drops the rest, and a file's decoder delivers as fast as it is
// taken. The pacer hands the sink one sample for each frame asked for
// (Allow) and holds the next on the decoder's streaming thread until then,
// so that a file plays once through at the consumer's pace, every frame
// exactly once. A stop or a flush lets a held sample go at once, and a hold
// ends after a time-out, so that no streaming thread waits for ever. Samples,
// their allocator and the media type pass through unchanged.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "scopedhandle.h"
#include "streams.h"

// {4C0E9B57-2D61-4F0B-9E1A-7B3C5D8A6F21}: the class the filter reports; it
// is made in process only, never registered.
extern const CLSID CLSID_TavrinFramePacer;

class CFramePacer;

class CPacerInputPin : public CBaseInputPin {
public:
    CPacerInputPin(CFramePacer* pacer, CCritSec* lock, HRESULT* phr);

    // Whatever the sink's input takes.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // The sink's allocator and needs.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP ReceiveCanBlock() override { return S_OK; }
    // Holds the sample until it is allowed, then hands it to the sink.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

private:
    CFramePacer* m_pPacer;
};

class CPacerOutputPin : public CBaseOutputPin {
public:
    CPacerOutputPin(CFramePacer* pacer, CCritSec* lock, HRESULT* phr);

    // Only the type the pacer was given.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* ppropInputRequest) override;
    // The sink's input, for the input pin to pass through to; null unconnected.
    IMemInputPin* Downstream() const { return m_pInputPin; }

private:
    CFramePacer* m_pPacer;
};

class CFramePacer : public CBaseFilter {
public:
    // A new pacer with one reference, handed out as its IBaseFilter; pacer
    // receives the same object for Allow. holdLimitMs bounds each hold.
    static HRESULT Create(DWORD holdLimitMs, IBaseFilter** filter, CFramePacer** pacer);

    // The type the output offers to the sink; before it connects.
    HRESULT SetPassedType(const AM_MEDIA_TYPE& type);
    // Lets one more sample through.
    void Allow() { ReleaseSemaphore(m_allowed.Get(), 1, nullptr); }
    // Signalled once the first sample has come.
    HANDLE ArrivedHandle() const { return m_arrived.Get(); }

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

private:
    friend class CPacerInputPin;
    friend class CPacerOutputPin;

    CFramePacer(DWORD holdLimitMs, HRESULT* phr);

    // S_OK once a sample is allowed; S_FALSE when a stop or flush came
    // first; VFW_E_TIMEOUT when neither came within the hold limit.
    HRESULT AwaitAllowed();
    // A stop or a flush: held samples go, and none is held until Resume.
    void LetGo() { SetEvent(m_letGo.Get()); }
    void Resume() { ResetEvent(m_letGo.Get()); }

    CCritSec m_lock;
    const DWORD m_holdLimitMs;
    CKernelHandle m_allowed;  // semaphore: samples allowed and not yet handed on
    CKernelHandle m_letGo;    // manual reset: set while stopped or flushing
    CKernelHandle m_arrived;  // manual reset: set from the first sample on
    CMediaType m_passed;
    CPacerInputPin m_input;
    CPacerOutputPin m_output;
};
