#include "dllsetup.h"

#include <cwchar>
#include <objbase.h>
#include <strmif.h>
#include <uuids.h>
#include "comptr.h"
#include "dllentry.h"
#include "factorytemplate.h"
#include "scopedhandle.h"

namespace {

// "CLSID\{...}": "CLSID\" and a braced CLSID of 38 characters.
const size_t kClassKeyChars = 6 + CHARS_IN_GUID;

void FormatClassKey(const CLSID& clsid, WCHAR (&key)[kClassKeyChars]) {
    WCHAR guid[CHARS_IN_GUID];
    StringFromGUID2(clsid, guid, CHARS_IN_GUID);
    swprintf(key, kClassKeyChars, L"CLSID\\%ls", guid);
}

LONG SetStringValue(HKEY hKey, const WCHAR* name, const WCHAR* data) {
    return RegSetValueExW(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                          static_cast<DWORD>((wcslen(data) + 1) * sizeof(WCHAR)));
}

// The class key with the class's name, and InprocServer32 with the module's
// path and threading model, all as they are: a path or name in the ANSI code
// page would lose the characters it lacks and name no file. The first
// failure ends the writing; what was written stays.
HRESULT WriteClassEntries(const CFactoryTemplate& entry, const WCHAR* modulePath) {
    WCHAR key[kClassKeyChars];
    FormatClassKey(*entry.m_ClsID, key);

    CRegKey classKey;
    LONG error = RegCreateKeyExW(HKEY_CLASSES_ROOT, key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, classKey.Receive(),
                                 nullptr);
    if (error == ERROR_SUCCESS) error = SetStringValue(classKey.Get(), nullptr, entry.m_Name);
    CRegKey serverKey;
    if (error == ERROR_SUCCESS)
        error = RegCreateKeyExW(classKey.Get(), L"InprocServer32", 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                                serverKey.Receive(), nullptr);
    if (error == ERROR_SUCCESS) error = SetStringValue(serverKey.Get(), nullptr, modulePath);
    if (error == ERROR_SUCCESS) error = SetStringValue(serverKey.Get(), L"ThreadingModel", L"Both");
    return HRESULT_FROM_WIN32(error);
}

// Deletes parent\name with all its subkeys, depth first. Stops at the first
// key that cannot be deleted rather than trying it again forever.
LONG DeleteKeyTree(HKEY hParent, const WCHAR* name) {
    CRegKey key;
    LONG error = RegOpenKeyExW(hParent, name, 0, KEY_ENUMERATE_SUB_KEYS, key.Receive());
    if (error != ERROR_SUCCESS) return error;
    for (;;) {
        WCHAR subkey[256];  // the longest key name the registry allows, and its terminator
        DWORD length = ARRAYSIZE(subkey);
        error = RegEnumKeyExW(key.Get(), 0, subkey, &length, nullptr, nullptr, nullptr, nullptr);
        if (error == ERROR_NO_MORE_ITEMS) break;
        if (error == ERROR_SUCCESS) error = DeleteKeyTree(key.Get(), subkey);
        if (error != ERROR_SUCCESS) return error;
    }
    return RegDeleteKeyW(hParent, name);
}

HRESULT RemoveClassEntries(const CFactoryTemplate& entry) {
    WCHAR key[kClassKeyChars];
    FormatClassKey(*entry.m_ClsID, key);
    // A class key that is not there leaves nothing to do.
    const LONG error = DeleteKeyTree(HKEY_CLASSES_ROOT, key);
    return error == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(error);
}

// The old entry goes first, whatever became of it, so that registering
// again leaves a single registration.
HRESULT RegisterFilter(IFilterMapper2* pMapper, const AMOVIESETUP_FILTER& filter, BOOL bRegister) {
    HRESULT hr = pMapper->UnregisterFilter(nullptr, nullptr, *filter.clsID);
    if (!bRegister) return hr;

    REGFILTER2 rf2 = {};
    rf2.dwVersion = 1;
    rf2.dwMerit = filter.dwMerit;
    rf2.cPins = filter.nPins;
    rf2.rgPins = filter.lpPin;
    return pMapper->RegisterFilter(*filter.clsID, filter.strName, nullptr, nullptr, nullptr, &rf2);
}

HRESULT RegisterFilter(IFilterMapper* pMapper, const AMOVIESETUP_FILTER& filter, BOOL bRegister) {
    const CLSID& clsid = *filter.clsID;
    HRESULT hr = pMapper->UnregisterFilter(clsid);
    if (!bRegister) return hr;

    hr = pMapper->RegisterFilter(clsid, filter.strName, filter.dwMerit);
    for (UINT i = 0; SUCCEEDED(hr) && i < filter.nPins; ++i) {
        const AMOVIESETUP_PIN& pin = filter.lpPin[i];
        const CLSID& connectsTo = pin.clsConnectsToFilter ? *pin.clsConnectsToFilter : CLSID_NULL;
        hr = pMapper->RegisterPin(clsid, pin.strName, pin.bRendered, pin.bOutput, pin.bZero,
                                  pin.bMany, connectsTo, pin.strConnectsToPin);
        for (UINT j = 0; SUCCEEDED(hr) && j < pin.nMediaTypes; ++j) {
            const AMOVIESETUP_MEDIATYPE& type = pin.lpMediaType[j];
            hr = pMapper->RegisterPinType(clsid, pin.strName, *type.clsMajorType,
                                          *type.clsMinorType);
        }
    }
    return hr;
}

// Registers or removes every filter of the class table with the filter
// mapper, the newer interface when the platform has it.
HRESULT RegisterFilters(BOOL bRegister) {
    CInterfacePtr<IFilterMapper2> mapper2;
    CInterfacePtr<IFilterMapper> mapper;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IFilterMapper2, mapper2.PPV());
    if (FAILED(hr)) {
        hr = CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFilterMapper, mapper.PPV());
        if (FAILED(hr)) return hr;
    }

    for (int i = 0; i < g_cTemplates && SUCCEEDED(hr); ++i) {
        const AMOVIESETUP_FILTER* pFilter = g_Templates[i].m_pAMovieSetup_Filter;
        if (!pFilter) continue;
        hr = mapper2 ? RegisterFilter(mapper2.Get(), *pFilter, bRegister)
                     : RegisterFilter(mapper.Get(), *pFilter, bRegister);
        // Removing a filter the mapper never knew is no failure.
        if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) hr = S_OK;
    }
    return hr;
}

}  // namespace

STDAPI AMovieDllRegisterServer2(BOOL bRegister) {
    WCHAR modulePath[MAX_PATH];
    const DWORD length = GetModuleFileNameW(g_hInst, modulePath, MAX_PATH);
    if (length == 0) return HRESULT_FROM_WIN32(GetLastError());
    // A path that filled the buffer was cut short; it names no file.
    if (length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);

    HRESULT hr = S_OK;
    if (bRegister) {
        for (int i = 0; i < g_cTemplates; ++i) {
            hr = WriteClassEntries(g_Templates[i], modulePath);
            if (FAILED(hr)) return hr;
        }
    }

    // A thread already in the multithreaded apartment gets RPC_E_CHANGED_MODE;
    // COM is usable there, and only a successful call is balanced here.
    const HRESULT hrInit = CoInitialize(nullptr);
    hr = RegisterFilters(bRegister);
    CoFreeUnusedLibraries();
    if (SUCCEEDED(hrInit)) CoUninitialize();

    if (!bRegister) {
        for (int i = 0; i < g_cTemplates && SUCCEEDED(hr); ++i) hr = RemoveClassEntries(g_Templates[i]);
    }
    return hr;
}
