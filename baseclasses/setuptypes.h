#pragma once
// Setup data of a filter: what self-registration hands to the filter mapper.

#include <windows.h>
#include <strmif.h>

// A media type of a pin: major type and subtype.
typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;

// A pin: name, flags, and the media types it takes.
typedef REGFILTERPINS AMOVIESETUP_PIN;

// A filter: its CLSID, name, merit and pins.
struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};
