#include "testprocess.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "testfolder.h"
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
