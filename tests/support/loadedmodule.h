#pragma once
// A Tavrin.ax file loaded into the test process, with its four exports.

#include <windows.h>

#include <string>

#include "scopedhandle.h"

class CLoadedModule {
public:
    explicit CLoadedModule(const std::wstring& path);

    // True when the module and all four exports were found.
    bool Loaded() const;
    HMODULE Handle() const { return m_hModule.Get(); }

    HRESULT(WINAPI* DllCanUnloadNow)() = nullptr;
    HRESULT(WINAPI* DllGetClassObject)(REFCLSID, REFIID, LPVOID*) = nullptr;
    HRESULT(WINAPI* DllRegisterServer)() = nullptr;
    HRESULT(WINAPI* DllUnregisterServer)() = nullptr;

private:
    CModuleHandle m_hModule;
};
