#pragma once
// Reads a class's COM entries under HKEY_CLASSES_ROOT the way COM finds them,
// in this process's registry view or, with KEY_WOW64_32KEY or
// KEY_WOW64_64KEY, in the view of the given bitness. The values are read as
// they are stored, in UTF-16: a path in the ANSI code page would lose the
// characters that the code page lacks.

#include <windows.h>
#include <string>

struct ClassEntries {
    bool exists = false;        // the class key
    std::wstring name;          // its default value
    bool hasServerKey = false;  // InprocServer32
    std::wstring serverPath;    // its default value, expanded when REG_EXPAND_SZ
    std::wstring threadingModel;
};

// "CLSID\{...}"
std::string ClassKeyName(REFCLSID clsid);
ClassEntries ReadClassEntries(REFCLSID clsid, REGSAM view = 0);
// Deletes the class key with everything below it; true when it is gone.
bool DeleteClassKey(REFCLSID clsid);
