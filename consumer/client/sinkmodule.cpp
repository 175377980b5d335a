/*
 * Supplies sink filters from a module file or from the registered class. Load fills m_module,
 * m_path and m_factory only after each of its steps has succeeded, and CreateFilter chooses its
 * source by whether m_factory is set. Unload drops the factory and then closes the module if the
 * module agrees. One that does not agree stays in m_module, and Load refuses to replace it.
 */
#include "sinkmodule.h"

#include "errortext.h"
#include "moduleimage.h"
#include "sinkclass.h"
#include "win32result.h"

namespace {

using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowFunction = HRESULT(STDAPICALLTYPE*)();

// The sink's class as the registry spells it, for messages.
std::string ClassText() {
    WCHAR text[40];
    return StringFromGUID2(CLSID_TavrinFrameSink, text, 40) ? NarrowText(text) : std::string();
}

}  // namespace

CSinkModule::~CSinkModule() {
    Unload();
    // What Unload kept, still in use, the process's end unloads.
    m_module.Detach();
}

HRESULT CSinkModule::Fail(HRESULT hr, const std::string& message) { return m_error.Fail(hr, message); }

HRESULT CSinkModule::Load(const wchar_t* path) {
    // The earlier module is given up before the new path is looked at, so a failed Load does not
    // bring it back.
    Unload();
    if (m_module.IsOpen()) return Fail(E_UNEXPECTED, "the module loaded before is still in use");
    const std::string shown = NarrowText(path);
    // This looks at the path itself, relative to the current directory, so a bare file name that
    // only the loader's search path would find is refused here.
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Fail(HResultFromWin32Code(ERROR_FILE_NOT_FOUND),
                    "module not found: " + shown + " is no file; give the path of Tavrin.ax");
    }
    // Held locally until the class object is in hand, so that the failures below leave m_module
    // untouched.
    CModuleHandle module;
    module.Reset(LoadLibraryW(path));
    if (!module.IsOpen()) {
        // Read at once, because the file access in ReadImageKind may overwrite the last error.
        const DWORD code = GetLastError();
        const ImageKind kind = ReadImageKind(path);
        // A 64-bit process given an x86 file lands here and is told that it is a 32-bit module and
        // to use the x86 program.
        if (IsOtherBitness(kind)) {
            return Fail(HResultFromWin32Code(code), "cannot load the module " + shown + ": this is a " +
                                                        ImageBitnessName(kind) + " module; use the " +
                                                        ImageArchName(kind) + " tavrin-grab");
        }
        return Fail(HResultFromWin32Code(code), "cannot load the module " + shown + ": " +
                                                    DescribeWin32Error(code) + "; it must be a " +
                                                    ImageBitnessName(ProcessImageKind()) + " Tavrin.ax");
    }
    const auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void*>(GetProcAddress(module.Get(), "DllGetClassObject")));
    if (!getClassObject) {
        return Fail(HResultFromWin32Code(ERROR_PROC_NOT_FOUND),
                    "the module " + shown + " exports no DllGetClassObject: it is no COM server");
    }
    IClassFactory* factory = nullptr;
    const HRESULT hr = getClassObject(CLSID_TavrinFrameSink, IID_IClassFactory,
                                      reinterpret_cast<void**>(&factory));
    // Success with a null factory is a failure as well and is returned as E_NOINTERFACE.
    if (FAILED(hr) || !factory) {
        return Fail(FAILED(hr) ? hr : E_NOINTERFACE,
                    "the module " + shown + " offers no sink class " + ClassText() + ": " +
                        DescribeHResult(hr));
    }
    // m_module was found closed above, so the swap leaves nothing open in the local handle. The
    // factory's reference from DllGetClassObject is taken over as it is, for Unload to release.
    m_module.Swap(module);
    m_path = shown;
    m_factory = factory;
    return S_OK;
}

HRESULT CSinkModule::CreateFilter(IBaseFilter** filter) {
    // This one failure is returned without a message in m_error.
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
    // Reached whenever no factory is held, which includes the time after Unload, even if the
    // module itself stayed loaded.
    const HRESULT hr = CoCreateInstance(CLSID_TavrinFrameSink, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IBaseFilter, reinterpret_cast<void**>(filter));
    if (hr == REGDB_E_CLASSNOTREG) {
        return Fail(hr, "the Tavrin sink " + ClassText() +
                            " is not registered: register Tavrin.ax with regsvr32");
    }
    if (FAILED(hr)) {
        return Fail(hr, "cannot create the registered Tavrin sink " + ClassText() +
                            ": " + DescribeHResult(hr));
    }
    return S_OK;
}

void CSinkModule::Unload() {
    // The factory goes first: its reference may itself keep the module from agreeing to unload,
    // and releasing it after the close would call into code no longer mapped.
    if (m_factory) {
        m_factory->Release();
        m_factory = nullptr;
    }
    // A module kept by an earlier call gets here again with m_factory already null and is asked
    // anew.
    if (!m_module.IsOpen()) return;
    // A module without this export is closed without being asked, so there the release of its
    // filters beforehand rests on the caller alone.
    const auto canUnloadNow = reinterpret_cast<CanUnloadNowFunction>(
        reinterpret_cast<void*>(GetProcAddress(m_module.Get(), "DllCanUnloadNow")));
    // A module with live objects stays loaded; the process's end unloads it.
    if (canUnloadNow && canUnloadNow() != S_OK) return;
    // m_path keeps its old text, which is read only while m_factory is set.
    m_module.Close();
}
