#pragma once
// A media sample that a test hands to the sink's input pin itself.

#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>

#include <vector>

// An IMediaSample (optionally also IMediaSample2) over an own buffer, for
// calling IMemInputPin::Receive directly. Not reference counted to zero:
// it lives on the test's stack and must outlive its use.
class CFakeSample : public IMediaSample2 {
public:
    CFakeSample(LONG size, bool withSample2);
    std::vector<BYTE>& Buffer() { return m_buffer; }
    void SetTypeSpecificFlags(DWORD flags) { m_flags = flags; }
    void SetPointerResult(HRESULT hr) { m_pointerResult = hr; }
    // Marks the sample as carrying a new media type; pmt must outlive it.
    void SetNewMediaType(const AM_MEDIA_TYPE* pmt) { m_type = pmt; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_ref); }
    STDMETHODIMP_(ULONG) Release() override { return InterlockedDecrement(&m_ref); }

    STDMETHODIMP GetPointer(BYTE** ppBuffer) override;
    STDMETHODIMP_(LONG) GetSize() override { return static_cast<LONG>(m_buffer.size()); }
    STDMETHODIMP GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return VFW_E_SAMPLE_TIME_NOT_SET; }
    STDMETHODIMP SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return S_OK; }
    STDMETHODIMP IsSyncPoint() override { return S_OK; }
    STDMETHODIMP SetSyncPoint(BOOL) override { return S_OK; }
    STDMETHODIMP IsPreroll() override { return S_FALSE; }
    STDMETHODIMP SetPreroll(BOOL) override { return S_OK; }
    STDMETHODIMP_(LONG) GetActualDataLength() override { return m_actual; }
    STDMETHODIMP SetActualDataLength(LONG length) override;
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP IsDiscontinuity() override { return S_FALSE; }
    STDMETHODIMP SetDiscontinuity(BOOL) override { return S_OK; }
    STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
    STDMETHODIMP SetMediaTime(LONGLONG*, LONGLONG*) override { return S_OK; }
    STDMETHODIMP GetProperties(DWORD cbProperties, BYTE* pbProperties) override;
    STDMETHODIMP SetProperties(DWORD, const BYTE*) override { return E_NOTIMPL; }

private:
    std::vector<BYTE> m_buffer;
    LONG m_actual;
    bool m_withSample2;
    DWORD m_flags = 0;
    HRESULT m_pointerResult = S_OK;
    const AM_MEDIA_TYPE* m_type = nullptr;
    volatile LONG m_ref = 1;
};
