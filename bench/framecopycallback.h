#pragma once
// The Sample Grabber's callback for the comparison path: copies each frame
// into memory of its own (BufferCB), or only counts it (SampleCB), the latter
// giving what the source and the graph cost without any copy. It outlives the
// graph it serves; its reference count is fixed.

#include <windows.h>
#include <qedit.h>

#include <vector>

class CFrameCopyCallback : public ISampleGrabberCB {
public:
    explicit CFrameCopyCallback(size_t frameBytes) : m_copy(frameBytes, 0) {}

    LONG Frames() const;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    // Counts the sample, copying nothing.
    STDMETHODIMP SampleCB(double SampleTime, IMediaSample* pSample) override;
    // Copies the frame and counts it.
    STDMETHODIMP BufferCB(double SampleTime, BYTE* pBuffer, LONG BufferLen) override;

private:
    std::vector<BYTE> m_copy;
    volatile LONG m_frames = 0;
};
