#pragma once
// Helpers shared by the sink tests: unique channel names in a per-process test
// folder, a fake media sample and a watchdog. The consumer's side of the
// channel comes from consumerchannel.h.

#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <amvideo.h>
#include <vfwmsgs.h>

#include <string>
#include <vector>

#include "comptr.h"
#include "consumerchannel.h"
#include "frameregion.h"
#include "scopedhandle.h"
#include "testfolder.h"

// Every test process works in its own temporary folder, which is its current
// directory. Channel names are relative file names, because the base name
// they give becomes part of kernel-object names, where a backslash would be a
// namespace separator. The folder and whatever is left in it go at exit.
const std::wstring& TestFolder();

// A relative channel name unique to this process and call: the unique name
// of tag, then ".tmp" (the 4 characters cut off for the base name).
std::wstring UniqueChannelName(const wchar_t* tag);

// Bounds a test that could hang: when the scope is not left within timeoutMs,
// the failure is printed and the process ends, so that the run fails instead
// of hanging.
class CWatchdog {
public:
    CWatchdog(DWORD timeoutMs, const char* what);
    ~CWatchdog();
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

private:
    static DWORD WINAPI Watch(void* self);
    CKernelHandle m_done;
    CKernelHandle m_thread;
    DWORD m_timeoutMs;
    const char* m_what;
};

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

// The first pin of a filter, referenced for the caller; null if none.
IPin* FirstPin(IBaseFilter* filter);
// The first output pin of filter that offers video, referenced for the caller; null if none.
IPin* FindVideoOutput(IBaseFilter* filter);
bool IsPinConnected(IPin* pin);
