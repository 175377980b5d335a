// Where the consumer gets its sink filter: the registered COM class, or the
// module file loaded directly, without registration.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <string>

#include "channelerror.h"
#include "scopedhandle.h"

class CSinkModule {
public:
    // Failures are written to error, which must outlive the module.
    explicit CSinkModule(CChannelError& error) : m_error(error) {}
    // Frees a loaded module once it reports that no object of it is alive.
    ~CSinkModule();
    CSinkModule(const CSinkModule&) = delete;
    CSinkModule& operator=(const CSinkModule&) = delete;

    // Loads the module file at path (LoadLibrary) and takes its class object
    // for the sink through DllGetClassObject. Later filters come from it.
    HRESULT Load(const wchar_t* path);

    // A new sink filter: from the loaded module, or else from the registered
    // class (CoCreateInstance; COM must be initialised).
    HRESULT CreateFilter(IBaseFilter** filter);

    // Unloads a loaded module if it can unload now; every filter made from it
    // must be released first.
    void Unload();

private:
    HRESULT Fail(HRESULT hr, const std::string& message);

    CChannelError& m_error;
    CModuleHandle m_module;
    std::string m_path;
    IClassFactory* m_factory = nullptr;  // referenced while the module is loaded
};
