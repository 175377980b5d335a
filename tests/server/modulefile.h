#pragma once
// The built Tavrin.ax: its path in Windows form and the module loaded into
// the test process with its four exports.

#include <windows.h>
#include <string>

// {6B2E41D7-3C95-4A08-9F1E-72D0C58A3B64}
extern const CLSID kTavrinClsid;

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
