#include "sinktestutil.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "mediatype.h"
#include "uniquename.h"

namespace {

// The graph and the sink are used from the test thread and from the graph's
// and the source's own threads: one multithreaded apartment for the program.
class CComEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

::testing::Environment* const g_comEnvironment = ::testing::AddGlobalTestEnvironment(new CComEnvironment);

}  // namespace

const std::wstring& TestFolder() {
    static CTestFolder folder(L"tavrin-filter", CTestFolder::kEnter);
    return folder.Path();
}

std::wstring UniqueChannelName(const wchar_t* tag) {
    // Called for its effect: a relative name means the test folder only once that folder is the
    // current directory.
    TestFolder();
    return UniqueName(tag) + L".tmp";
}

CWatchdog::CWatchdog(DWORD timeoutMs, const char* what) : m_timeoutMs(timeoutMs), m_what(what) {
    m_done.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    m_thread.Reset(CreateThread(nullptr, 0, Watch, this, 0, nullptr));
}

CWatchdog::~CWatchdog() {
    SetEvent(m_done.Get());
    WaitForSingleObject(m_thread.Get(), INFINITE);
}

DWORD WINAPI CWatchdog::Watch(void* self) {
    CWatchdog* dog = static_cast<CWatchdog*>(self);
    if (WaitForSingleObject(dog->m_done.Get(), dog->m_timeoutMs) == WAIT_TIMEOUT) {
        std::fprintf(stderr, "FAILED: %s did not finish within %lu ms (deadlock?)\n", dog->m_what,
                     static_cast<unsigned long>(dog->m_timeoutMs));
        std::fflush(stderr);
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
}

CFakeSample::CFakeSample(LONG size, bool withSample2) : m_buffer(size), m_actual(size), m_withSample2(withSample2) {}

STDMETHODIMP CFakeSample::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // Without withSample2 a caller gets E_NOINTERFACE for IMediaSample2 and has to use the plain
    // IMediaSample methods.
    if (riid == IID_IUnknown || riid == IID_IMediaSample || (m_withSample2 && riid == IID_IMediaSample2)) {
        *ppv = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CFakeSample::GetPointer(BYTE** ppBuffer) {
    if (!ppBuffer) return E_POINTER;
    if (FAILED(m_pointerResult)) {
        *ppBuffer = nullptr;
        return m_pointerResult;
    }
    *ppBuffer = m_buffer.data();
    return S_OK;
}

STDMETHODIMP CFakeSample::SetActualDataLength(LONG length) {
    if (length < 0 || length > GetSize()) return VFW_E_BUFFER_OVERFLOW;
    m_actual = length;
    return S_OK;
}

STDMETHODIMP CFakeSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
    if (!ppMediaType) return E_POINTER;
    *ppMediaType = nullptr;
    if (!m_type) return S_FALSE;
    *ppMediaType = CreateMediaType(m_type);
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CFakeSample::GetProperties(DWORD cbProperties, BYTE* pbProperties) {
    if (!pbProperties) return E_POINTER;
    AM_SAMPLE2_PROPERTIES props = {};
    props.cbData = sizeof(props);
    props.dwTypeSpecificFlags = m_flags;
    props.dwSampleFlags = AM_SAMPLE_SPLICEPOINT;
    if (m_type) {
        props.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
        // Lent to the caller, unlike the copy that GetMediaType hands out.
        props.pMediaType = const_cast<AM_MEDIA_TYPE*>(m_type);
    }
    props.lActual = m_actual;
    props.pbBuffer = m_buffer.data();
    props.cbBuffer = GetSize();
    // A short request gets the leading bytes only: 8 bytes bring cbData and dwTypeSpecificFlags,
    // and cbData still tells the full size.
    const DWORD bytes = cbProperties < sizeof(props) ? cbProperties : sizeof(props);
    std::memcpy(pbProperties, &props, bytes);
    return S_OK;
}

IPin* FirstPin(IBaseFilter* filter) {
    IPin* pin = nullptr;
    CInterfacePtr<IEnumPins> pins;
    if (SUCCEEDED(filter->EnumPins(&pins)) && pins->Next(1, &pin, nullptr) != S_OK) pin = nullptr;
    return pin;
}

IPin* FindVideoOutput(IBaseFilter* filter) {
    CInterfacePtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    for (CInterfacePtr<IPin> pin; pins->Next(1, &pin, nullptr) == S_OK; pin.Release()) {
        PIN_DIRECTION direction;
        if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) continue;
        CInterfacePtr<IEnumMediaTypes> types;
        if (FAILED(pin->EnumMediaTypes(&types))) continue;
        bool video = false;
        for (AM_MEDIA_TYPE* type = nullptr; types->Next(1, &type, nullptr) == S_OK;) {
            video = video || type->majortype == MEDIATYPE_Video;
            DeleteMediaType(type);
        }
        if (video) return pin.Detach();
    }
    return nullptr;
}

bool IsPinConnected(IPin* pin) {
    CInterfacePtr<IPin> peer;
    return pin->ConnectedTo(&peer) == S_OK;
}
