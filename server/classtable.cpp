// The module's class table: its one class, the frame sink, and the setup data
// that registers the sink with the filter mapper.

#include <windows.h>
#include <strmif.h>
#include <uuids.h>

#include "factorytemplate.h"
#include "framesink.h"

namespace {

const WCHAR kFilterName[] = L"Tavrin";

const AMOVIESETUP_MEDIATYPE kInputTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_NULL},
};

const AMOVIESETUP_PIN kPins[] = {
    {
        // The mapper only reads the pin name.
        const_cast<LPWSTR>(L"Input"),
        FALSE,      // bRendered
        FALSE,      // bOutput
        FALSE,      // bZero
        FALSE,      // bMany
        &CLSID_NULL,
        L"Output",
        ARRAYSIZE(kInputTypes),
        kInputTypes,
    },
};

// MERIT_DO_NOT_USE: graph building never picks the sink by itself; the
// consumer creates it by its CLSID.
const AMOVIESETUP_FILTER kFilter = {
    &CLSID_TavrinFrameSink,
    kFilterName,
    MERIT_DO_NOT_USE,
    ARRAYSIZE(kPins),
    kPins,
};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {kFilterName, &CLSID_TavrinFrameSink, CFrameSink::CreateInstance, nullptr, &kFilter},
};

int g_cTemplates = ARRAYSIZE(g_Templates);
