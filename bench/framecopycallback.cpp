/*
 * Counts the frames a Sample Grabber passes on and, through BufferCB, also copies each one into a
 * buffer of its own. The counter is interlocked because one thread can read it while the graph's
 * thread raises it.
 */
#include "framecopycallback.h"

#include <cstring>

LONG CFrameCopyCallback::Frames() const {
    // Exchanging 0 for 0 changes nothing and returns the current value atomically.
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_frames), 0, 0);
}

STDMETHODIMP CFrameCopyCallback::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
        *ppv = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CFrameCopyCallback::SampleCB(double, IMediaSample*) {
    InterlockedIncrement(&m_frames);
    return S_OK;
}

STDMETHODIMP CFrameCopyCallback::BufferCB(double, BYTE* pBuffer, LONG BufferLen) {
    if (pBuffer && BufferLen > 0) {
        // Copies no more than m_copy holds, so a longer buffer is cut off.
        const size_t bytes = static_cast<size_t>(BufferLen) < m_copy.size()
                                 ? static_cast<size_t>(BufferLen)
                                 : m_copy.size();
        std::memcpy(m_copy.data(), pBuffer, bytes);
    }
    InterlockedIncrement(&m_frames);
    return S_OK;
}
