#pragma once
// Self-registration of the module's classes: the COM class entries under
// HKEY_CLASSES_ROOT and the filters' entries with the filter mapper.

#include <windows.h>

// TRUE registers every entry of g_Templates, FALSE removes them again.
// A failed Win32 call is returned as HRESULT_FROM_WIN32 of its error.
STDAPI AMovieDllRegisterServer2(BOOL bRegister);
