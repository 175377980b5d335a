/*
 * Reads a COM class's registration into a ClassEntries and deletes it. Both paths build the key's
 * name with ClassKeyName; a missing key or value leaves its field at the default and raises no
 * error.
 */
#include "classkey.h"

#include <objbase.h>

namespace {

// A string value as COM reads it: REG_EXPAND_SZ comes with its environment
// variables expanded.
bool ReadString(HKEY hKey, const char* valueName, std::string& value) {
    char buffer[1024];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    // A value longer than the buffer makes the query fail and counts as unreadable, as does one of
    // another type.
    if (RegQueryValueExA(hKey, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0)
        return false;
    // Registry strings need not be stored with a terminator, so the length is bounded by the bytes
    // returned.
    value.assign(buffer, strnlen(buffer, size));
    if (type == REG_SZ) return true;
    char expanded[1024];
    const DWORD length = ExpandEnvironmentStringsA(value.c_str(), expanded, sizeof expanded);
    // The length includes the terminator; one above the buffer's size means that the text did not
    // fit.
    if (length == 0 || length > sizeof expanded) return false;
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
    HKEY hClass = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_READ | view, &hClass) != ERROR_SUCCESS)
        return entries;
    entries.exists = true;
    ReadString(hClass, nullptr, entries.name);
    HKEY hServer = nullptr;
    if (RegOpenKeyExA(hClass, "InprocServer32", 0, KEY_READ | view, &hServer) == ERROR_SUCCESS) {
        entries.hasServerKey = true;
        ReadString(hServer, nullptr, entries.serverPath);
        ReadString(hServer, "ThreadingModel", entries.threadingModel);
        RegCloseKey(hServer);
    }
    RegCloseKey(hClass);
    return entries;
}

bool DeleteClassKey(REFCLSID clsid) {
    const LONG error = RegDeleteTreeA(HKEY_CLASSES_ROOT, ClassKeyName(clsid).c_str());
    // A key that was not there counts as deleted, so a repeated call succeeds too.
    return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND;
}
