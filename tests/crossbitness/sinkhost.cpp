/*
 * Builds a DirectShow graph that joins an endless YUY2 source straight to the sink, and keeps it
 * running until it is stopped. CreateSink has to succeed first, because Run works on the sink it
 * stores. Stop takes down the graph and the source but keeps the sink, so its module path can
 * still be asked for afterwards. A step that fails returns a failure code and leaves its text in
 * error.
 */
#include "sinkhost.h"

#include <cstdio>
#include <new>

#include "tavrinclsid.h"
#include "videotype.h"

namespace {

const DWORD kStateTimeoutMs = 10000;

// A success code passed in becomes E_FAIL, so callers testing FAILED still see the failure: a
// SetFileName result of 123 gives the text "SetFileName: 0x0000007B" and returns E_FAIL.
HRESULT Fail(HRESULT hr, const char* what, std::string& error) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: 0x%08lX", what, static_cast<unsigned long>(hr));
    error = text;
    return FAILED(hr) ? hr : E_FAIL;
}

}  // namespace

CSinkHost::~CSinkHost() {
    Stop();
    // Releasing the sink can run code inside the module, so this must come before the module goes.
    m_sink.Release();
    m_module.reset();
}

HRESULT CSinkHost::CreateSink(const wchar_t* modulePath, std::string& error) {
    if (!modulePath) {
        const HRESULT hr = CoCreateInstance(kTavrinClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                            m_sink.PPV());
        return FAILED(hr) ? Fail(hr, "CoCreateInstance of the Tavrin class", error) : S_OK;
    }
    m_module.reset(new (std::nothrow) CLoadedModule(modulePath));
    if (!m_module) return Fail(E_OUTOFMEMORY, "no memory for the module", error);
    if (!m_module->Handle()) return Fail(HRESULT_FROM_WIN32(GetLastError()), "LoadLibrary of the module", error);
    if (!m_module->Loaded()) return Fail(E_NOINTERFACE, "the module lacks one of its four exports", error);
    CInterfacePtr<IClassFactory> factory;
    HRESULT hr = m_module->DllGetClassObject(kTavrinClsid, IID_IClassFactory, factory.PPV());
    if (FAILED(hr)) return Fail(hr, "DllGetClassObject", error);
    hr = factory->CreateInstance(nullptr, IID_IBaseFilter, m_sink.PPV());
    return FAILED(hr) ? Fail(hr, "IClassFactory::CreateInstance", error) : S_OK;
}

// A failure part way leaves what was already made in the members, for Stop or the destructor to
// release.
HRESULT CSinkHost::Run(const std::wstring& channelName, LONG width, LONG height, std::string& error) {
    if (!m_sink) return Fail(E_UNEXPECTED, "no sink", error);
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  m_graph.PPV());
    if (FAILED(hr)) return Fail(hr, "cannot create the filter graph", error);
    hr = m_graph->QueryInterface(IID_IMediaControl, m_control.PPV());
    if (FAILED(hr)) return Fail(hr, "IMediaControl", error);

    const CMediaType type = MakeYuy2Type(width, height);
    CInterfacePtr<IFileSinkFilter> fileSink;
    hr = m_sink->QueryInterface(IID_IFileSinkFilter, fileSink.PPV());
    if (FAILED(hr)) return Fail(hr, "IFileSinkFilter", error);
    // 123 and 206 come back bare and positive: only S_OK names the channel.
    hr = fileSink->SetFileName(channelName.c_str(), &type);
    if (hr != S_OK) return Fail(hr, "SetFileName", error);

    TestSourceConfig config;
    config.frameLimit = -1;
    hr = CTestSource::Create(type, config, &m_source);
    if (FAILED(hr)) return Fail(hr, "cannot create the test source", error);
    hr = m_graph->AddFilter(m_source->Filter(), L"Test source");
    if (SUCCEEDED(hr)) hr = m_graph->AddFilter(m_sink.Get(), L"Tavrin");
    if (FAILED(hr)) return Fail(hr, "AddFilter", error);
    CInterfacePtr<IPin> input;
    hr = m_sink->FindPin(L"Input", &input);
    if (FAILED(hr)) return Fail(hr, "the sink has no pin Input", error);
    // ConnectDirect puts no converter between the pins, so the sink gets the very type the channel
    // was named with.
    hr = m_graph->ConnectDirect(m_source->OutputPin(), input.Get(), &type);
    if (FAILED(hr)) return Fail(hr, "ConnectDirect", error);

    hr = m_control->Run();
    if (FAILED(hr)) return Fail(hr, "IMediaControl::Run", error);
    OAFilterState state = State_Stopped;
    // Run may return before the filters have changed state. GetState waits up to 10000 ms, and a
    // change still pending comes back as a success code other than S_OK.
    hr = m_control->GetState(kStateTimeoutMs, &state);
    if (hr != S_OK || state != State_Running) return Fail(hr, "the graph does not reach running", error);
    return S_OK;
}

// The null checks make a second call harmless, such as the destructor's after an explicit Stop.
void CSinkHost::Stop() {
    if (m_control) m_control->Stop();
    m_control.Release();
    m_graph.Release();
    if (m_source) m_source->Release();
    m_source = nullptr;
}

std::wstring CSinkHost::SinkModulePath() const {
    if (!m_sink) return std::wstring();
    // The object's vtable lies in the image of the module that made it.
    HMODULE module = nullptr;
    // The object's first pointer, its vtable address, is passed in place of a name. The reference
    // count stays unchanged, so no FreeLibrary is owed.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            *reinterpret_cast<LPCWSTR*>(m_sink.Get()), &module)) {
        return std::wstring();
    }
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, length);
}
