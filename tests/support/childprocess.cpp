#include "childprocess.h"

std::wstring SiblingProgramPath(const wchar_t* fileName) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    const size_t slash = path.find_last_of(L"\\/");
    path.resize(slash == std::wstring::npos ? 0 : slash + 1);
    return path + fileName;
}

CChildProcess::~CChildProcess() {
    if (m_process.IsOpen() && WaitForSingleObject(m_process.Get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process.Get(), 9);
    }
}

bool CChildProcess::Start(std::wstring commandLine, const wchar_t* folder) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &process))
        return false;
    CKernelHandle thread;
    thread.Reset(process.hThread);
    m_process.Reset(process.hProcess);
    return true;
}

bool CChildProcess::Wait(DWORD timeoutMs, DWORD* pExitCode) {
    const bool ended = WaitForSingleObject(m_process.Get(), timeoutMs) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(m_process.Get(), 9);
    GetExitCodeProcess(m_process.Get(), pExitCode);
    return ended;
}
