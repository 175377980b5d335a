#include "classkey.h"

#include <objbase.h>

#include <cwchar>

#include "scopedhandle.h"

namespace {

// A string value as COM reads it: REG_EXPAND_SZ comes with its environment
// variables expanded.
bool ReadString(HKEY hKey, const wchar_t* valueName, std::wstring& value) {
    wchar_t buffer[1024];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExW(hKey, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size < sizeof(wchar_t))
        return false;
    value.assign(buffer, wcsnlen(buffer, size / sizeof(wchar_t)));
    if (type == REG_SZ) return true;
    wchar_t expanded[1024];
    const DWORD length = ExpandEnvironmentStringsW(value.c_str(), expanded, ARRAYSIZE(expanded));
    if (length == 0 || length > ARRAYSIZE(expanded)) return false;
    value = expanded;
    return true;
}

}  // namespace

std::string ClassKeyName(REFCLSID clsid) {
    WCHAR guid[40];
    StringFromGUID2(clsid, guid, 40);
    std::string name = "CLSID\\";
    // The GUID's text is plain ASCII, so narrowing each character loses nothing.
    for (const WCHAR* p = guid; *p; ++p) name += static_cast<char>(*p);
    return name;
}

ClassEntries ReadClassEntries(REFCLSID clsid, REGSAM view) {
    ClassEntries entries;
    const std::string keyName = ClassKeyName(clsid);
    CRegKey classKey;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_READ | view, classKey.Receive()) != ERROR_SUCCESS)
        return entries;
    entries.exists = true;
    ReadString(classKey.Get(), nullptr, entries.name);
    CRegKey serverKey;
    if (RegOpenKeyExW(classKey.Get(), L"InprocServer32", 0, KEY_READ | view, serverKey.Receive()) == ERROR_SUCCESS) {
        entries.hasServerKey = true;
        ReadString(serverKey.Get(), nullptr, entries.serverPath);
        ReadString(serverKey.Get(), L"ThreadingModel", entries.threadingModel);
    }
    return entries;
}

bool DeleteClassKey(REFCLSID clsid) {
    const LONG error = RegDeleteTreeA(HKEY_CLASSES_ROOT, ClassKeyName(clsid).c_str());
    // A key that was not there counts as deleted, so a repeated call succeeds too.
    return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND;
}
