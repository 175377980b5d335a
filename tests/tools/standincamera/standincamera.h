// A stand-in video capture device for tests: a source filter whose output
// pin has IAMStreamConfig and offers the capabilities of one CStandInOffer,
// delivering frames live at the rate of the format set.
#pragma once

#include <streams.h>

#include "standinoffers.h"

class CStandInCamera : public CSource {
public:
    static CUnknown* WINAPI CreateNv12(LPUNKNOWN pUnkOuter, HRESULT* phr);
    static CUnknown* WINAPI CreateMjpeg(LPUNKNOWN pUnkOuter, HRESULT* phr);
    static CUnknown* WINAPI CreateSizes(LPUNKNOWN pUnkOuter, HRESULT* phr);
    static CUnknown* WINAPI CreateUnusable(LPUNKNOWN pUnkOuter, HRESULT* phr);
    static CUnknown* WINAPI CreateUnconfigurable(LPUNKNOWN pUnkOuter, HRESULT* phr);

private:
    CStandInCamera(LPUNKNOWN pUnkOuter, CStandInOffer offer, HRESULT* phr);
    static CUnknown* Create(LPUNKNOWN pUnkOuter, CStandInOffer offer, HRESULT* phr);
};
