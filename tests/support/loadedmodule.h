#pragma once
// A Tavrin.ax file loaded into the test process, with its four exports.

#include <windows.h>

#include <string>

class CLoadedModule {
public:
    explicit CLoadedModule(const std::wstring& path);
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
