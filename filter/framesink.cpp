#include "framesink.h"

#include <cwchar>
#include <new>

#include "framesinkfilter.h"
#include "framesinkinputpin.h"
#include "pospassthru.h"

template <class Step>
HRESULT CFrameSink::ChangeChannel(Step step) {
    m_Writer.DetachView();
    const HRESULT hr = step();
    m_Writer.AttachView(m_Channel.View(), m_Channel.ViewSize());
    return hr;
}

CUnknown* WINAPI CFrameSink::CreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr) {
    CFrameSink* sink = new (std::nothrow) CFrameSink(pUnkOuter, phr);
    if (!sink) *phr = E_OUTOFMEMORY;
    return sink;
}

CFrameSink::CFrameSink(LPUNKNOWN pUnkOuter, HRESULT* phr) : CUnknown(nullptr, pUnkOuter) {
    m_pFilter = new (std::nothrow) CFrameSinkFilter(this, GetOwner(), &m_FilterLock);
    if (m_pFilter) {
        m_pPin = new (std::nothrow)
            CFrameSinkInputPin(this, m_pFilter, &m_FilterLock, &m_ReceiveLock, phr);
    }
    if (!m_pFilter || !m_pPin) *phr = E_OUTOFMEMORY;
}

CFrameSink::~CFrameSink() {
    {
        CAutoLock lock(&m_ReceiveLock);
        ChangeChannel([this] {
            m_Channel.Discard();
            return S_OK;
        });
    }
    delete m_pPin;
    delete m_pFilter;
    delete m_pPosition;
    // The writer, the channel with its name, then the receive lock and the
    // filter lock go in reverse order of declaration.
}

STDMETHODIMP CFrameSink::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    CAutoLock lock(&m_FilterLock);

    if (riid == IID_IFileSinkFilter) {
        return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
    }
    if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist) {
        return m_pFilter->NonDelegatingQueryInterface(riid, ppv);
    }
    if (riid == IID_IMediaPosition || riid == IID_IMediaSeeking) {
        if (!m_pPosition) {
            HRESULT hr = S_OK;
            CPosPassThru* position = new (std::nothrow)
                CPosPassThru(nullptr, GetOwner(), &hr, static_cast<IPin*>(m_pPin));
            if (!position) {
                *ppv = nullptr;
                return E_OUTOFMEMORY;
            }
            if (FAILED(hr)) {
                delete position;
                *ppv = nullptr;
                return hr;
            }
            m_pPosition = position;
        }
        return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CFrameSink::SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) {
    if (!pszFileName) return E_POINTER;
    if (std::wcslen(pszFileName) > MAX_PATH) return RefuseLongName();
    // A format that cannot be laid is refused before anything is replaced.
    if (FAILED(CFrameWriter::CheckFrameFormat(pmt))) return E_INVALIDARG;

    // A caller may name the channel while the graph runs: no state change and
    // no frame hand-off may see the name, the events or the format half replaced.
    CAutoLock filterLock(&m_FilterLock);
    CAutoLock receiveLock(&m_ReceiveLock);
    // A format that would lay the connected pin's frames wrong is refused too,
    // under the filter lock that guards the connection's type.
    const HRESULT rows = m_pPin->CheckNamedFormat(pmt);
    if (FAILED(rows)) return rows;

    bool renamed = false;
    const bool active = m_pFilter->IsActive();
    const HRESULT hr =
        ChangeChannel([&] { return RenameChannel(pszFileName, pmt, active, &renamed); });
    if (!renamed) return hr;
    m_nameTooLong = false;
    m_pPin->OpenEvents(m_Channel.ChannelName());
    // No Pause or Run will post it: a streaming sink's consumer learns here,
    // as of the channel's own refusals.
    return hr == S_OK && active ? m_pPin->EventsRefusal() : hr;
}

HRESULT CFrameSink::RenameChannel(LPCWSTR name, const AM_MEDIA_TYPE* pmt, bool reopen, bool* pRenamed) {
    HRESULT hr = m_Channel.Rename(name, reopen, pRenamed);
    if (!*pRenamed) return hr;
    m_Writer.SetFrameFormat(pmt);
    // A streaming sink opens the channel at once; the consumer, which will
    // wait for frames on it, learns when that fails.
    if (reopen) {
        const HRESULT opened = m_Channel.OpenChannel(m_Writer.RegionSize());
        if (hr == S_OK) hr = opened;
    }
    return hr;
}

HRESULT CFrameSink::RefuseLongName() {
    CAutoLock filterLock(&m_FilterLock);
    CAutoLock receiveLock(&m_ReceiveLock);
    // A channel that cannot be unmapped now closes with the next Stop.
    ChangeChannel([this] { return m_Channel.CloseChannel(); });
    m_nameTooLong = true;
    return kNameTooLongResult;
}

STDMETHODIMP CFrameSink::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) {
    if (!ppszFileName) return E_POINTER;
    *ppszFileName = nullptr;

    CAutoLock filterLock(&m_FilterLock);
    CAutoLock receiveLock(&m_ReceiveLock);

    if (LPCWSTR name = m_Channel.ChannelName()) {
        const size_t bytes = (std::wcslen(name) + 1) * sizeof(WCHAR);
        void* copy = CoTaskMemAlloc(bytes);
        if (!copy) return E_OUTOFMEMORY;
        CopyMemory(copy, name, bytes);
        *ppszFileName = static_cast<LPOLESTR>(copy);
    }
    // The format handed to SetFileName is not reported back.
    if (pmt) ZeroMemory(pmt, sizeof(*pmt));
    return S_OK;
}

HRESULT CFrameSink::OpenChannel() {
    CAutoLock lock(&m_ReceiveLock);
    if (m_nameTooLong) return kNameTooLongRefusal;
    const HRESULT opened =
        ChangeChannel([this] { return m_Channel.OpenChannel(m_Writer.RegionSize()); });
    if (opened == kInvalidNameResult) return m_Channel.NameRefusal();
    return opened == S_OK ? m_pPin->EventsRefusal() : opened;
}

HRESULT CFrameSink::CloseChannel() {
    CAutoLock lock(&m_ReceiveLock);
    return ChangeChannel([this] { return m_Channel.CloseChannel(); });
}

HRESULT CFrameSink::WriteFrame(const BYTE* buffer, LONG dataLength) {
    return m_Writer.WriteFrame(buffer, dataLength);
}
