#include "modulefile.h"

#include "buildtreepath.h"

std::wstring ModulePath() { return BuildTreePath(TAVRIN_MODULE_PATH); }

std::string ModulePathAnsi() {
    const std::wstring wide = ModulePath();
    char buffer[MAX_PATH * 2];
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

namespace {

template <class Function>
void Find(HMODULE hModule, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(hModule, name)));
}

}  // namespace

CLoadedModule::CLoadedModule() : m_hModule(LoadLibraryW(ModulePath().c_str())) {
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
