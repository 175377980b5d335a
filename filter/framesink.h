#pragma once
// The COM object the module hands out: the root of the aggregate that owns the
// filter, its input pin, the two locks, the file side of the frame channel and
// the frame writer beside it, and that exposes IFileSinkFilter, through which
// the consumer names the channel and hands over the video format.

#include <windows.h>
#include <strmif.h>

#include "critsec.h"
#include "framechannel.h"
#include "framewriter.h"
#include "sinkclass.h"
#include "unknown.h"

class CFrameSinkFilter;
class CFrameSinkInputPin;
class CPosPassThru;

class CFrameSink : public CUnknown, public IFileSinkFilter {
public:
    // The class table's factory routine. Returns the sink also when *phr
    // reports a failure; the class factory then destroys it.
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr);

    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IFileSinkFilter. SetFileName returns the bare Win32 codes
    // kNameTooLongResult (name over 260 characters) and kInvalidNameResult
    // (no usable path) as they are, not as HRESULTs; the channel's
    // replacement policy, its refusals included (another sink holding the
    // base name, a kept section too small), is CFrameChannel::Rename. On a
    // paused or running sink a name taken whose events cannot be opened gives
    // their refusal (CChannelEvents::Refusal); a stopped sink posts it from
    // Pause and Run. A kNameTooLongResult keeps the held name, events and
    // format, but closes the channel, which opens again only under the next
    // name taken.
    STDMETHODIMP SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;

    // For the filter's state changes, with the filter lock held. Like every
    // operation of the sink on the channel, each takes the receive lock and
    // changes the channel through ChangeChannel. OpenChannel gives a name
    // that was given and opens nothing its reason as a failure
    // (kNameTooLongRefusal after a kNameTooLongResult, else
    // CFrameChannel::NameRefusal), which the bare codes of SetFileName do not
    // show; the bare kInvalidNameResult while never named; and for a channel
    // that opened, why the consumer's events are not open
    // (CChannelEvents::Refusal), since no frame is asked for or announced
    // without them.
    HRESULT OpenChannel();
    HRESULT CloseChannel();
    // For the pin's Receive, with the receive lock held: whether a frame can
    // be laid now, and laying it.
    bool CanLayFrame() const { return m_Writer.CanWrite(); }
    // For the pin's CheckMediaType, with the receive lock held: the format
    // frames are laid with (all zero until one is named).
    const VIDEOINFOHEADER& NamedFormat() const { return m_Writer.StoredFormat(); }
    // dataLength is the sample's data (CFrameWriter::WriteFrame): no byte
    // outside it is read, none outside the region and the view written.
    HRESULT WriteFrame(const BYTE* buffer, LONG dataLength);
    // For the pin, with the receive lock held: the picture of the connection
    // (null while unconnected), which frames are laid from.
    void SetConnectedPicture(const CConnectedPicture* picture) { m_Writer.SetConnectedPicture(picture); }

    CFrameSinkInputPin* InputPin() const { return m_pPin; }

private:
    // Tests read the channel's and the writer's state through it.
    friend class CFrameSinkInspector;

    CFrameSink(LPUNKNOWN pUnkOuter, HRESULT* phr);
    ~CFrameSink() override;

    // SetFileName's answer to a name over MAX_PATH characters: the bare
    // kNameTooLongResult.
    HRESULT RefuseLongName();
    // Every step on the channel, under the receive lock: the writer lets go
    // of the view before the step may unmap it, and takes the view that the
    // channel holds when it is done. The step's result.
    template <class Step>
    HRESULT ChangeChannel(Step step);
    // SetFileName's step: the channel renamed, then, once it is, the writer's
    // format taken and, for a sink that streams, the channel opened again.
    HRESULT RenameChannel(LPCWSTR name, const AM_MEDIA_TYPE* pmt, bool reopen, bool* pRenamed);

    CFrameSinkFilter* m_pFilter = nullptr;
    CFrameSinkInputPin* m_pPin = nullptr;
    // Lock order, everywhere: filter lock first, receive lock second.
    CCritSec m_FilterLock;
    CCritSec m_ReceiveLock;
    CPosPassThru* m_pPosition = nullptr;
    // Every operation on the channel (its name, claim, backing file, mapping
    // and view) and on the writer (its format and the view it is handed)
    // runs under the receive lock; where the filter lock is held as well, it
    // was taken first. Receive lays frames under the same lock.
    CFrameChannel m_Channel;
    // Lays frames into the channel's view, which it borrows; it goes before
    // the channel, which unmaps the view.
    CFrameWriter m_Writer;
    // The last name given was refused with kNameTooLongResult, under the
    // receive lock.
    bool m_nameTooLong = false;
};
