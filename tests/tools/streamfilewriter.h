// A file writer filter whose input pin also offers IStream, as the runtime's
// AVI Mux needs for interleaved output. The runtime's own File Writer lacks
// IStream under Wine, so the mux cannot write through it there.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <string>

#include "scopedhandle.h"
#include "streams.h"

class CStreamWriterPin;

// Reports itself a renderer (IAMFilterMiscFlags), so that the graph counts
// its end of stream towards EC_COMPLETE.
class CStreamFileWriter : public CBaseFilter, public IAMFilterMiscFlags {
public:
    // A new writer for path (replaced if it exists), with one reference.
    static HRESULT Create(const std::wstring& path, IBaseFilter** filter);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    // Writes count bytes at offset; false on failure.
    bool WriteAt(ULONGLONG offset, const void* data, ULONG count);
    ULONGLONG Position() const { return m_position; }
    void SetPosition(ULONGLONG position) { m_position = position; }
    ULONGLONG Size() const;

private:
    CStreamFileWriter();
    ~CStreamFileWriter() override;

    CCritSec m_lock;
    CStreamWriterPin* m_pin = nullptr;
    CFileHandle m_file;
    ULONGLONG m_position = 0;  // the IStream seek pointer
};

class CStreamWriterPin : public CRenderedInputPin, public IStream {
public:
    CStreamWriterPin(CStreamFileWriter* filter, CCritSec* lock, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* type) override;
    // A sample's start time is its byte offset in the file.
    STDMETHODIMP Receive(IMediaSample* sample) override;

    // ISequentialStream and IStream, over the filter's file.
    STDMETHODIMP Read(void* data, ULONG count, ULONG* read) override;
    STDMETHODIMP Write(const void* data, ULONG count, ULONG* written) override;
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    STDMETHODIMP SetSize(ULARGE_INTEGER size) override;
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Commit(DWORD) override { return S_OK; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Stat(STATSTG* stat, DWORD flags) override;
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

private:
    CStreamFileWriter* const m_writer;
};
