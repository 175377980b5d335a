#pragma once
// The built Tavrin.ax: its path in Windows form and the module loaded into
// the test process with its four exports.

#include <windows.h>
#include <string>

#include "tavrinclsid.h"

// The build tree's path of the module (buildtreepath.h).
std::wstring ModulePath();
std::string ModulePathAnsi();

class CLoadedModule {
public:
    CLoadedModule();
    ~CLoadedModule();
    CLoadedModule(const CLoadedModule&) = delete;
    CLoadedModule& operator=(const CLoadedModule&) = delete;

    // True when the module and all four exports were found.
    bool Loaded() const;
    HMODULE Handle() const { return m_hModule; }

    HRESULT(WINAPI* DllCanUnloadNow)() = nullptr;
    HRESULT(WINAPI* DllGetClassObject)(REFCLSID, REFIID, LPVOID*) = nullptr;
    HRESULT(WINAPI* DllRegisterServer)() = nullptr;
    HRESULT(WINAPI* DllUnregisterServer)() = nullptr;

private:
    HMODULE m_hModule = nullptr;
};
