#pragma once
// A DirectShow pin: connection, media type negotiation and stream state.

#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>
#include "critsec.h"
#include "mediatype.h"
#include "unknown.h"

class CBaseFilter;

// The pin lives inside its filter: its reference counts go to the filter,
// which deletes it. pLock is the filter's object lock.
class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    // pName is copied; *phr receives E_OUTOFMEMORY when the copy fails.
    CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
             LPCWSTR pName, PIN_DIRECTION dir);
    ~CBasePin() override;

    DECLARE_IUNKNOWN

    // IPin and IQualityControl.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // IPin
    // With a complete pmt only that type is tried; otherwise (none, or a
    // partial one) the receiving pin's types and then our own that match it.
    // The complete type's failure is returned as it is; when none of the
    // others connects, the last failure that is no type refusal, else
    // VFW_E_NO_ACCEPTABLE_TYPES.
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    // A type that CheckMediaType does not answer S_OK is refused with
    // VFW_E_TYPE_NOT_ACCEPTED, the pin left unconnected.
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    // S_OK when CheckMediaType answers S_OK, else S_FALSE.
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    // The types of GetMediaType; none unless the pin overrides it.
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    STDMETHODIMP EndOfStream() override;
    // Records the segment (CurrentStartTime, CurrentStopTime, CurrentRate).
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // IQualityControl
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;
    // No quality messages are passed on, so the sink is not kept.
    STDMETHODIMP SetSink(IQualityControl* piqc) override;

    BOOL IsConnected() const { return m_Connected != nullptr; }
    // The peer pin, no reference added.
    IPin* GetConnected() const { return m_Connected; }
    BOOL IsStopped() const;

    // The filter's state changes, on connected pins only.
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME tStart);

    // S_OK accepts pmt; any other result refuses it.
    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    // Stores the connection type in m_mt.
    virtual HRESULT SetMediaType(const CMediaType* pmt);
    // The peer is usable at all; the base checks that it points the other way.
    virtual HRESULT CheckConnect(IPin* pPin);
    // Undoes CheckConnect and CompleteConnect; called on every failed or ended connection.
    virtual HRESULT BreakConnect();
    virtual HRESULT CompleteConnect(IPin* pReceivePin);
    // The iPosition-th proposed type: S_OK, or VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);

    const CMediaType& CurrentMediaType() const { return m_mt; }
    LPWSTR Name() const { return m_pName; }
    REFERENCE_TIME CurrentStartTime() const { return m_tStart; }
    REFERENCE_TIME CurrentStopTime() const { return m_tStop; }
    double CurrentRate() const { return m_dRate; }

protected:
    // Connection helpers, called under the object lock.
    HRESULT AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt);
    HRESULT TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum);
    HRESULT AttemptConnection(IPin* pReceivePin, const CMediaType* pmt);
    // Either end of a connection: checks pPeer and pmt, takes them, has pPeer
    // receive the connection when this pin makes it (bConnecting), and
    // completes it. A failure undoes every step taken, BreakConnect
    // included, and leaves the pin unconnected.
    HRESULT ConnectOrRollBack(IPin* pPeer, const CMediaType* pmt, bool bConnecting);
    HRESULT DisconnectInternal();

    WCHAR* m_pName = nullptr;     // owned
    IPin* m_Connected = nullptr;  // referenced
    PIN_DIRECTION m_dir;
    CCritSec* m_pLock;             // the filter's object lock
    bool m_bRunTimeError = false;  // a fault that ends streaming until stop or flush
    CBaseFilter* m_pFilter;
    CMediaType m_mt;  // the connection's type
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = MAXLONGLONG;
    double m_dRate = 1.0;
};
