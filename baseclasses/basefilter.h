#pragma once
// A DirectShow filter: state, clock, graph membership and pin lookup.

#include <windows.h>
#include <strmif.h>
#include <evcode.h>
#include <vfwmsgs.h>
#include "critsec.h"
#include "setuptypes.h"
#include "unknown.h"

class CBasePin;

// Derived classes supply the pins (GetPinCount, GetPin). The object lock
// pLock belongs to the owner; the filter and its pins share it.
class CBaseFilter : public CUnknown, public IBaseFilter {
    friend class CBasePin;

public:
    CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN

    // IBaseFilter, IMediaFilter and IPersist, all as the one IBaseFilter pointer.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPersist
    STDMETHODIMP GetClassID(CLSID* pClsID) override;

    // IMediaFilter
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;
    // Unless stopped: Inactive on every connected pin; the first failure is
    // returned, and the filter is stopped in any case.
    STDMETHODIMP Stop() override;
    // From stopped: Active on every connected pin; a failure is returned at
    // once and the filter stays stopped.
    STDMETHODIMP Pause() override;
    // From stopped first Pause (the derived one); then, unless running, Run on
    // every connected pin; a failure is returned at once, the state kept.
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    // Keeps the graph and its event sink without a reference: the graph owns
    // the filter, and leaves with JoinFilterGraph(nullptr, nullptr).
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

    // Time since the stream started, by the filter's clock; VFW_E_NO_CLOCK without one.
    virtual HRESULT StreamTime(REFERENCE_TIME& rtStream);

    // Paused or running, read under the object lock.
    BOOL IsActive();
    // Read without a lock, so streaming threads may ask at any time.
    BOOL IsStopped() { return m_State == State_Stopped; }

    virtual int GetPinCount() = 0;
    // The n-th pin, no reference added; null when there is none.
    virtual CBasePin* GetPin(int n) = 0;

    // Passes an event to the graph's IMediaEventSink; E_NOTIMPL outside a graph.
    HRESULT NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);

    IFilterGraph* GetFilterGraph() { return m_pGraph; }

    // Pin enumerators compare this to notice a changed set of pins.
    virtual LONG GetPinVersion();
    void IncrementPinVersion();

    // What self-registration would write for this filter; none by default.
    virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

protected:
    FILTER_STATE m_State = State_Stopped;
    IReferenceClock* m_pClock = nullptr;  // referenced
    REFERENCE_TIME m_tStart = 0;          // stream time origin given to Run
    CLSID m_clsid;
    CCritSec* m_pLock;                   // the object lock, not owned
    WCHAR* m_pName = nullptr;            // name in the graph, owned
    IFilterGraph* m_pGraph = nullptr;    // not referenced
    IMediaEventSink* m_pSink = nullptr;  // not referenced
    volatile LONG m_PinVersion = 1;
};
