/*
 * Loads a module and looks up its exports by name into typed function pointers, which stay null
 * when the module or the export is not found. They are valid only until the destructor releases
 * the module.
 */
#include "loadedmodule.h"

namespace {

template <class Function>
void Find(HMODULE hModule, const char* name, Function& function) {
    // The step through void* avoids a direct cast between unrelated function pointer types, which
    // compilers may warn about.
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(hModule, name)));
}

}  // namespace

CLoadedModule::CLoadedModule(const std::wstring& path) : m_hModule(LoadLibraryW(path.c_str())) {
    if (!m_hModule) return;
    Find(m_hModule, "DllCanUnloadNow", DllCanUnloadNow);
    Find(m_hModule, "DllGetClassObject", DllGetClassObject);
    Find(m_hModule, "DllRegisterServer", DllRegisterServer);
    Find(m_hModule, "DllUnregisterServer", DllUnregisterServer);
}

CLoadedModule::~CLoadedModule() {
    if (m_hModule) FreeLibrary(m_hModule);
}

bool CLoadedModule::Loaded() const {
    return m_hModule && DllCanUnloadNow && DllGetClassObject && DllRegisterServer && DllUnregisterServer;
}
