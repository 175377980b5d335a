#pragma once
// Reads a class's COM entries under HKEY_CLASSES_ROOT the way COM finds them,
// for the tests to compare: in the calling process's registry view, or in the
// one that view names (KEY_WOW64_32KEY or KEY_WOW64_64KEY).

#include <windows.h>
#include <string>

struct ClassEntries {
    bool exists = false;       // the class key
    std::string name;          // its default value
    bool hasServerKey = false; // InprocServer32
    std::string serverPath;    // its default value
    std::string threadingModel;
};

// "CLSID\{...}"
std::string ClassKeyName(REFCLSID clsid);
ClassEntries ReadClassEntries(REFCLSID clsid, REGSAM view = 0);
// Deletes the class key with everything below it; true when it is gone.
bool DeleteClassKey(REFCLSID clsid);
