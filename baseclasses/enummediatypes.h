#pragma once
// IEnumMediaTypes over the types a CBasePin proposes.

#include <windows.h>
#include <strmif.h>
#include "singleinterfaceobject.h"

class CBasePin;

// Made with one reference, for the caller; holds a reference on the pin.
// The types handed out are copies for the caller to free with DeleteMediaType.
class CEnumMediaTypes : public CSingleInterfaceObject<IEnumMediaTypes, IID_IEnumMediaTypes> {
public:
    // pEnumMediaTypes, when given, is the enumerator to clone.
    CEnumMediaTypes(CBasePin* pPin, const CEnumMediaTypes* pEnumMediaTypes);
    ~CEnumMediaTypes() override;

    STDMETHODIMP Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cMediaTypes) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) override;

private:
    CBasePin* const m_pPin;  // referenced
    int m_Position;
};
