#include "sinktestutil.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "mediatype.h"

namespace {

// The graph and the sink are used from the test thread and from the graph's
// and the source's own threads: one multithreaded apartment for the program.
class CComEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

::testing::Environment* const g_comEnvironment = ::testing::AddGlobalTestEnvironment(new CComEnvironment);

// Makes the folder, enters it, and at exit removes it with what is left in it.
class CTestFolder {
public:
    CTestFolder() {
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_path = std::wstring(temp) + L"tavrin-filter-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_path.c_str(), nullptr);
        SetCurrentDirectoryW(m_path.c_str());
    }
    ~CTestFolder() {
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        SetCurrentDirectoryW(temp);
        WIN32_FIND_DATAW found;
        const std::wstring pattern = m_path + L"\\*";
        HANDLE search = FindFirstFileW(pattern.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    const std::wstring file = m_path + L"\\" + found.cFileName;
                    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(file.c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(m_path.c_str());
    }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

}  // namespace

const std::wstring& TestFolder() {
    static CTestFolder folder;
    return folder.Path();
}

std::wstring UniqueChannelName(const wchar_t* tag) {
    TestFolder();
    static volatile LONG counter = 0;
    return std::wstring(tag) + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(InterlockedIncrement(&counter)) + L".tmp";
}

std::string BaseNameOf(const std::wstring& channelName) {
    std::string narrow(channelName.size(), '\0');
    WideCharToMultiByte(CP_ACP, 0, channelName.c_str(), static_cast<int>(channelName.size()), &narrow[0],
                        static_cast<int>(narrow.size()), nullptr, nullptr);
    narrow.resize(narrow.size() - 4);
    return narrow;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool MappingExists(const std::wstring& channelName) {
    const std::string name = "Ox_Map" + BaseNameOf(channelName);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    if (!mapping) return false;
    CloseHandle(mapping);
    return true;
}

CConsumerEvents::CConsumerEvents(const std::wstring& channelName, bool manualResetStart) {
    const std::string base = BaseNameOf(channelName);
    m_start = CreateEventA(nullptr, manualResetStart, FALSE, ("Ox_Start" + base).c_str());
    m_ready = CreateEventA(nullptr, FALSE, FALSE, ("Ox_Ready" + base).c_str());
}

CConsumerEvents::~CConsumerEvents() {
    if (m_start) CloseHandle(m_start);
    if (m_ready) CloseHandle(m_ready);
}

bool CConsumerEvents::RequestFrame(DWORD timeoutMs) const {
    SetEvent(m_start);
    return WaitForSingleObject(m_ready, timeoutMs) == WAIT_OBJECT_0;
}

bool CRegionView::Open(const std::wstring& channelName) {
    Close();
    const std::string name = "Ox_Map" + BaseNameOf(channelName);
    m_mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    if (!m_mapping) return false;
    m_view = static_cast<BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0));
    if (!m_view) {
        Close();
        return false;
    }
    return true;
}

void CRegionView::Close() {
    if (m_view) UnmapViewOfFile(m_view);
    if (m_mapping) CloseHandle(m_mapping);
    m_view = nullptr;
    m_mapping = nullptr;
}

CWatchdog::CWatchdog(DWORD timeoutMs, const char* what)
    : m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_thread(nullptr), m_timeoutMs(timeoutMs), m_what(what) {
    m_thread = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

CWatchdog::~CWatchdog() {
    SetEvent(m_done);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    CloseHandle(m_done);
}

DWORD WINAPI CWatchdog::Watch(void* self) {
    CWatchdog* dog = static_cast<CWatchdog*>(self);
    if (WaitForSingleObject(dog->m_done, dog->m_timeoutMs) == WAIT_TIMEOUT) {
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
        props.pMediaType = const_cast<AM_MEDIA_TYPE*>(m_type);
    }
    props.lActual = m_actual;
    props.pbBuffer = m_buffer.data();
    props.cbBuffer = GetSize();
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

bool IsPinConnected(IPin* pin) {
    CInterfacePtr<IPin> peer;
    return pin->ConnectedTo(&peer) == S_OK;
}
