#pragma once
// A source filter: a CBaseFilter whose pins are CSourceStream output pins.

#include <windows.h>
#include "basefilter.h"

class CSourceStream;

// The pins add and remove themselves as they are made and deleted; the
// filter deletes those left when it goes. The filter's object lock is its
// own m_cStateLock.
class CSource : public CBaseFilter {
public:
    CSource(LPCTSTR pName, LPUNKNOWN lpunk, REFCLSID clsid);
    // *phr is left unchanged; the pins report their own failures.
    CSource(LPCTSTR pName, LPUNKNOWN lpunk, REFCLSID clsid, HRESULT* phr);
    ~CSource() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    // E_OUTOFMEMORY when the list cannot grow.
    HRESULT AddPin(CSourceStream* pStream);
    // S_FALSE when pStream is not a pin of the filter.
    HRESULT RemovePin(CSourceStream* pStream);
    // The index of pPin, or -1.
    int FindPinNumber(IPin* pPin);

    CCritSec* pStateLock() { return &m_cStateLock; }

protected:
    int m_iPins = 0;
    CSourceStream** m_paStreams = nullptr;  // owned array; the pins are deleted by ~CSource
    CCritSec m_cStateLock;
};
