#pragma once
// IEnumPins over the pins of a CBaseFilter.

#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>
#include "singleinterfaceobject.h"

class CBaseFilter;

// Made with one reference, for the caller; holds a reference on the filter.
// When the filter's set of pins changes (its pin version moves) Next and Skip
// answer VFW_E_ENUM_OUT_OF_SYNC until Reset.
class CEnumPins : public CSingleInterfaceObject<IEnumPins, IID_IEnumPins> {
public:
    // pEnumPins, when given, is the enumerator to clone: same position and version.
    CEnumPins(CBaseFilter* pFilter, const CEnumPins* pEnumPins);
    ~CEnumPins() override;

    STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cPins) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** ppEnum) override;

private:
    BOOL AreWeOutOfSync() const;

    CBaseFilter* const m_pFilter;  // referenced
    int m_Position;
    LONG m_Version;
};
