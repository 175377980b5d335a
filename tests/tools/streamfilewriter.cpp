/*
 * Puts a byte stream into a file by two routes: samples that carry their own offset, and IStream
 * calls that go by a seek pointer. Both end in WriteAt on the filter, which owns the file, the pin
 * and the seek pointer. Receive, Write and Seek take the filter's lock, as the streaming thread
 * and the IStream caller may differ.
 */
#include "streamfilewriter.h"

#include <uuids.h>

#include <new>

namespace {

// {5C1D7E2A-3B8F-4E61-9A0D-2F4B6C8E1A37}, reported by GetClassID only.
const CLSID kWriterClsid = {0x5C1D7E2A, 0x3B8F, 0x4E61, {0x9A, 0x0D, 0x2F, 0x4B, 0x6C, 0x8E, 0x1A, 0x37}};

}  // namespace

HRESULT CStreamFileWriter::Create(const std::wstring& path, IBaseFilter** filter) {
    *filter = nullptr;
    auto* writer = new (std::nothrow) CStreamFileWriter();
    if (!writer) return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    // The pin shares the filter's lock, so its m_pLock is the writer's m_lock.
    writer->m_pin = new (std::nothrow) CStreamWriterPin(writer, &writer->m_lock, &hr);
    if (!writer->m_pin) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
        writer->m_file.Reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!writer->m_file.IsOpen()) hr = HRESULT_FROM_WIN32(GetLastError());
    }
    if (FAILED(hr)) {
        // Nobody holds a reference yet, so a plain delete is right; it frees the pin as well.
        delete writer;
        return hr;
    }
    // A new base class object starts with a count of zero; this query adds the caller's one
    // reference.
    return writer->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

CStreamFileWriter::CStreamFileWriter() : CBaseFilter(nullptr, nullptr, &m_lock, kWriterClsid) {}

CStreamFileWriter::~CStreamFileWriter() {
    // The base class does not delete pins. A pin passes its reference counting on to the filter,
    // so it lives exactly as long.
    delete m_pin;
}

STDMETHODIMP CStreamFileWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IAMFilterMiscFlags) {
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CStreamFileWriter::GetPin(int n) { return n == 0 ? m_pin : nullptr; }

// Moving the file pointer and writing are two steps, so callers hold the lock across both. The
// IStream seek pointer is left alone, and a short write counts as failure.
bool CStreamFileWriter::WriteAt(ULONGLONG offset, const void* data, ULONG count) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD written = 0;
    return SetFilePointerEx(m_file.Get(), at, nullptr, FILE_BEGIN) &&
           WriteFile(m_file.Get(), data, count, &written, nullptr) && written == count;
}

ULONGLONG CStreamFileWriter::Size() const {
    LARGE_INTEGER size = {};
    GetFileSizeEx(m_file.Get(), &size);
    return static_cast<ULONGLONG>(size.QuadPart);
}

CStreamWriterPin::CStreamWriterPin(CStreamFileWriter* filter, CCritSec* lock, HRESULT* phr)
    : CRenderedInputPin(nullptr, filter, lock, phr, L"Input"), m_writer(filter) {}

STDMETHODIMP CStreamWriterPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IStream || riid == IID_ISequentialStream) {
        return GetInterface(static_cast<IStream*>(this), ppv);
    }
    return CRenderedInputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CStreamWriterPin::CheckMediaType(const CMediaType* type) {
    // The base class takes anything but S_OK as a refusal.
    return type->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
}

// The runtime's mux under Wine writes through IStream alone; other muxes
// deliver the data as samples whose start time is the file offset.
STDMETHODIMP CStreamWriterPin::Receive(IMediaSample* sample) {
    // The base class answers S_FALSE while flushing, which must go back upstream with nothing
    // written.
    HRESULT hr = CRenderedInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    REFERENCE_TIME start = 0, stop = 0;
    BYTE* data = nullptr;
    hr = sample->GetTime(&start, &stop);
    if (FAILED(hr)) return hr;
    hr = sample->GetPointer(&data);
    if (FAILED(hr)) return hr;
    // A start time of 4096 with 512 bytes of data fills offsets 4096 to 4607. The stop time is not
    // used.
    CAutoLock lock(m_pLock);
    return m_writer->WriteAt(static_cast<ULONGLONG>(start), data,
                             static_cast<ULONG>(sample->GetActualDataLength()))
               ? S_OK
               : E_FAIL;
}

STDMETHODIMP CStreamWriterPin::Read(void*, ULONG, ULONG*) { return E_NOTIMPL; }

STDMETHODIMP CStreamWriterPin::Write(const void* data, ULONG count, ULONG* written) {
    CAutoLock lock(m_pLock);
    // The seek pointer moves only after a full write: from 100, a write of 28 bytes leaves it at
    // 128, a failed one at 100.
    if (!m_writer->WriteAt(m_writer->Position(), data, count)) return STG_E_WRITEFAULT;
    m_writer->SetPosition(m_writer->Position() + count);
    if (written) *written = count;
    return S_OK;
}

STDMETHODIMP CStreamWriterPin::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
    CAutoLock lock(m_pLock);
    LONGLONG base = 0;
    if (origin == STREAM_SEEK_CUR) base = static_cast<LONGLONG>(m_writer->Position());
    if (origin == STREAM_SEEK_END) base = static_cast<LONGLONG>(m_writer->Size());
    // In a file of 1000 bytes, -24 from the end gives 976. A target past the end is accepted, a
    // negative one leaves the pointer where it was.
    const LONGLONG target = base + move.QuadPart;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    m_writer->SetPosition(static_cast<ULONGLONG>(target));
    if (position) position->QuadPart = static_cast<ULONGLONG>(target);
    return S_OK;
}

STDMETHODIMP CStreamWriterPin::SetSize(ULARGE_INTEGER) { return S_OK; }

STDMETHODIMP CStreamWriterPin::Stat(STATSTG* stat, DWORD) {
    ZeroMemory(stat, sizeof(*stat));
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = m_writer->Size();
    return S_OK;
}
