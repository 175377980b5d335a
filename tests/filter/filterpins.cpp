/*
 * Walks a filter's pins through its enumerator and hands a found pin to the caller with one
 * reference to release; a pin's connection is judged by asking for its peer.
 */
#include "filterpins.h"

#include <uuids.h>

#include "comptr.h"
#include "mediatype.h"

IPin* FirstPin(IBaseFilter* filter) {
    IPin* pin = nullptr;
    CInterfacePtr<IEnumPins> pins;
    if (SUCCEEDED(filter->EnumPins(&pins)) && pins->Next(1, &pin, nullptr) != S_OK) pin = nullptr;
    return pin;
}

IPin* FindVideoOutput(IBaseFilter* filter) {
    CInterfacePtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    for (CInterfacePtr<IPin> pin; pins->Next(1, &pin, nullptr) == S_OK; pin.Release()) {
        PIN_DIRECTION direction;
        if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) continue;
        CInterfacePtr<IEnumMediaTypes> types;
        if (FAILED(pin->EnumMediaTypes(&types))) continue;
        bool video = false;
        for (AM_MEDIA_TYPE* type = nullptr; types->Next(1, &type, nullptr) == S_OK;) {
            video = video || type->majortype == MEDIATYPE_Video;
            // Each enumerated type belongs to this loop, so it runs to the end and frees them even
            // after video was seen.
            DeleteMediaType(type);
        }
        if (video) return pin.Detach();
    }
    return nullptr;
}

bool IsPinConnected(IPin* pin) {
    CInterfacePtr<IPin> peer;
    return pin->ConnectedTo(&peer) == S_OK;
}
