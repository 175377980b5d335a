#include "sinkmodule.h"

#include "errortext.h"
#include "moduleimage.h"

const CLSID CLSID_TavrinSink = {
    0x6B2E41D7, 0x3C95, 0x4A08, {0x9F, 0x1E, 0x72, 0xD0, 0xC5, 0x8A, 0x3B, 0x64}};

namespace {

using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowFunction = HRESULT(STDAPICALLTYPE*)();

const char kClassText[] = "{6B2E41D7-3C95-4A08-9F1E-72D0C58A3B64}";

}  // namespace

CSinkModule::~CSinkModule() {
    Unload();
    // What Unload kept, still in use, the process's end unloads.
    m_module.Detach();
}

HRESULT CSinkModule::Fail(HRESULT hr, const std::string& message) { return m_error.Fail(hr, message); }

HRESULT CSinkModule::Load(const wchar_t* path) {
    Unload();
    if (m_module.IsOpen()) return Fail(E_UNEXPECTED, "the module loaded before is still in use");
    const std::string shown = NarrowText(path);
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Fail(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
                    "module not found: " + shown + " is no file; give the path of Tavrin.ax");
    }
    CModuleHandle module;
    module.Reset(LoadLibraryW(path));
    if (!module.IsOpen()) {
        const DWORD code = GetLastError();
        const ImageKind kind = ReadImageKind(path);
        if (IsOtherBitness(kind)) {
            return Fail(HRESULT_FROM_WIN32(code), "cannot load the module " + shown + ": this is a " +
                                                      ImageBitnessName(kind) + " module; use the " +
                                                      ImageArchName(kind) + " tavrin-grab");
        }
        return Fail(HRESULT_FROM_WIN32(code), "cannot load the module " + shown + ": " +
                                                  DescribeWin32Error(code) + "; it must be a " +
                                                  ImageBitnessName(ProcessImageKind()) + " Tavrin.ax");
    }
    const auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void*>(GetProcAddress(module.Get(), "DllGetClassObject")));
    if (!getClassObject) {
        return Fail(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND),
                    "the module " + shown + " exports no DllGetClassObject: it is no COM server");
    }
    IClassFactory* factory = nullptr;
    const HRESULT hr = getClassObject(CLSID_TavrinSink, IID_IClassFactory,
                                      reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || !factory) {
        return Fail(FAILED(hr) ? hr : E_NOINTERFACE,
                    "the module " + shown + " offers no sink class " + kClassText + ": " +
                        DescribeHResult(hr));
    }
    m_module.Swap(module);
    m_path = shown;
    m_factory = factory;
    return S_OK;
}

HRESULT CSinkModule::CreateFilter(IBaseFilter** filter) {
    if (!filter) return E_POINTER;
    *filter = nullptr;
    if (m_factory) {
        const HRESULT hr =
            m_factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
        if (FAILED(hr)) {
            return Fail(hr, "the module " + m_path + " could not make a sink filter: " +
                                DescribeHResult(hr));
        }
        return S_OK;
    }
    const HRESULT hr = CoCreateInstance(CLSID_TavrinSink, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IBaseFilter, reinterpret_cast<void**>(filter));
    if (hr == REGDB_E_CLASSNOTREG) {
        return Fail(hr, std::string("the Tavrin sink ") + kClassText +
                            " is not registered: register Tavrin.ax with regsvr32");
    }
    if (FAILED(hr)) {
        return Fail(hr, std::string("cannot create the registered Tavrin sink ") + kClassText +
                            ": " + DescribeHResult(hr));
    }
    return S_OK;
}

void CSinkModule::Unload() {
    if (m_factory) {
        m_factory->Release();
        m_factory = nullptr;
    }
    if (!m_module.IsOpen()) return;
    const auto canUnloadNow = reinterpret_cast<CanUnloadNowFunction>(
        reinterpret_cast<void*>(GetProcAddress(m_module.Get(), "DllCanUnloadNow")));
    // A module with live objects stays loaded; the process's end unloads it.
    if (canUnloadNow && canUnloadNow() != S_OK) return;
    m_module.Close();
}
