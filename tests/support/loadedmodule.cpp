#include "loadedmodule.h"

namespace {

template <class Function>
void Find(HMODULE hModule, const char* name, Function& function) {
    // The step through void* avoids a direct cast between unrelated function pointer types, which
    // compilers may warn about.
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(hModule, name)));
}

}  // namespace

CLoadedModule::CLoadedModule(const std::wstring& path) {
    m_hModule.Reset(LoadLibraryW(path.c_str()));
    if (!m_hModule.IsOpen()) return;
    Find(m_hModule.Get(), "DllCanUnloadNow", DllCanUnloadNow);
    Find(m_hModule.Get(), "DllGetClassObject", DllGetClassObject);
    Find(m_hModule.Get(), "DllRegisterServer", DllRegisterServer);
    Find(m_hModule.Get(), "DllUnregisterServer", DllUnregisterServer);
}

bool CLoadedModule::Loaded() const {
    return m_hModule.IsOpen() && DllCanUnloadNow && DllGetClassObject && DllRegisterServer && DllUnregisterServer;
}
