#pragma once
// A program a test starts and waits for.

#include <windows.h>

#include <string>

#include "scopedhandle.h"

// Full path of a program that sits next to the running test program.
std::wstring SiblingProgramPath(const wchar_t* fileName);

// Closes its handles when it goes, ending the program first if it still runs,
// so that a test that fails half-way leaves nothing behind.
class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts commandLine, the program first, in folder (null: ours); it
    // inherits no handles. False when it cannot start.
    bool Start(std::wstring commandLine, const wchar_t* folder = nullptr);
    HANDLE Handle() const { return m_process.Get(); }

    // Waits up to timeoutMs for the program to end; one still running then is
    // ended. True when it ended by itself; *pExitCode receives its exit code.
    bool Wait(DWORD timeoutMs, DWORD* pExitCode);

private:
    CKernelHandle m_process;
};
