#pragma once
// One entry of the module's class table: a COM class the module serves, how
// to make its objects and how to register it.

#include <windows.h>
#include "setuptypes.h"
#include "unknown.h"

// Makes a new object with a reference count of zero; reports failures in *phr,
// which the caller sets to S_OK first.
typedef CUnknown*(CALLBACK* LPFNNewCOMObject)(LPUNKNOWN pUnkOuter, HRESULT* phr);

// Called with TRUE when the module is loaded and FALSE when it is unloaded.
typedef void(CALLBACK* LPFNInitRoutine)(BOOL bLoading, const CLSID* rclsid);

struct CFactoryTemplate {
    LPCWSTR m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

    bool IsClassID(REFCLSID rclsid) const { return *m_ClsID == rclsid; }
};

// The class table; each module that links the entry points defines both.
extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;
