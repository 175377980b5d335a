#pragma once
// A renderer for the library's tests: a CBaseFilter with one CRenderedInputPin
// "Input" that takes YUY2 video and records what reaches it.

#include <vector>

#include <streams.h>

class CTestRenderer;

class CTestRendererPin : public CRenderedInputPin {
public:
    CTestRendererPin(CTestRenderer* pFilter, CCritSec* pLock, HRESULT* phr);

    // YUY2 video with fixed-size samples and a VIDEOINFOHEADER.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;

    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT Run(REFERENCE_TIME tStart) override;

    // Makes Active, Inactive, Run or NotifyAllocator fail with the given result.
    HRESULT failActive = S_OK;
    HRESULT failInactive = S_OK;
    HRESULT failRun = S_OK;
    HRESULT failNotifyAllocator = S_OK;

    // What Receive saw, in order of arrival.
    struct Arrival {
        HRESULT result;   // of the base class's Receive
        bool intact;      // a test frame, undamaged
        LONG index;       // its index
        DWORD typeFlags;  // dwTypeSpecificFlags of the sample properties
    };
    std::vector<Arrival> Arrivals();
    // Samples that passed the base class's checks and held an undamaged frame.
    LONG IntactFrames();
    // Waits until count intact frames have arrived.
    bool WaitForIntactFrames(LONG count, DWORD timeoutMs);

    // The allocator of the last NotifyAllocator, no reference added.
    IMemAllocator* NotifiedAllocator();
    bool HasAllocator() { return m_pAllocator != nullptr; }
    LONG ActiveCalls() const { return m_activeCalls; }
    LONG InactiveCalls() const { return m_inactiveCalls; }

private:
    CCritSec m_RecordLock;
    std::vector<Arrival> m_arrivals;
    LONG m_intact = 0;
    CAMEvent m_FrameArrived;
    IMemAllocator* m_pNotified = nullptr;
    volatile LONG m_activeCalls = 0;
    volatile LONG m_inactiveCalls = 0;
};

class CTestRenderer : public CBaseFilter {
public:
    // The new filter with one reference for the caller.
    static HRESULT Create(CTestRenderer** ppRenderer);
    ~CTestRenderer() override;

    // Adds IMediaSeeking and IMediaPosition through a CPosPassThru on the pin.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    // Counts the calls, to show that the base class's Run comes through here.
    STDMETHODIMP Pause() override;

    IBaseFilter* Filter() { return static_cast<IBaseFilter*>(this); }
    CTestRendererPin* Pin() { return m_pPin; }
    LONG PauseCalls() const { return m_pauseCalls; }

private:
    CTestRenderer();

    CCritSec m_Lock;
    CTestRendererPin* m_pPin = nullptr;
    CPosPassThru* m_pPosition = nullptr;
    volatile LONG m_pauseCalls = 0;
};
