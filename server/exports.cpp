// The module's own entry points: the loader's DllMain and the two
// self-registration exports. DllGetClassObject and DllCanUnloadNow come with
// the base class library.

#include <windows.h>
#include <olectl.h>

#include "dllentry.h"
#include "dllsetup.h"

// The image's real entry point is the C runtime's, which sets the runtime up
// and runs the static constructors before it calls DllMain, and runs the
// destructors after DllMain has seen the detach.
extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pvReserved) {
    return DllEntryPoint(hInstance, dwReason, pvReserved);
}

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }

STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
