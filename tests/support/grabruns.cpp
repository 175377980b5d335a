#include "grabruns.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>

#include "readerprocess.h"

namespace {

std::wstring TempPath() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(ARRAYSIZE(temp), temp);
    std::wstring path(temp, length);
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

}  // namespace

std::wstring GrabProgramPath() { return BuildTreePath(TAVRIN_GRAB_PROGRAM); }
std::wstring ModulePath() { return BuildTreePath(TAVRIN_MODULE_FILE); }
#ifdef TAVRIN_PEER_MODULE_FILE
std::wstring PeerModulePath() { return BuildTreePath(TAVRIN_PEER_MODULE_FILE); }
#endif

std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    CFindHandle search;
    search.Reset(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search.IsOpen()) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search.Get(), &found));
    return names;
}

CRunResult RunProgram(const std::wstring& program, const std::vector<std::wstring>& args) {
    CRunResult result;
    result.exitCode = 0xFFFFFFFF;
    result.tempBefore = FolderEntries(TempPath());
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    CKernelHandle readEnd;
    CKernelHandle writeEnd;
    if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inherit, 0)) return result;
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);

    std::wstring command = QuoteArgument(program);
    for (const std::wstring& arg : args) command += L" " + QuoteArgument(arg);
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = writeEnd.Get();
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    writeEnd.Close();
    if (!started) {
        result.output = "cannot start the program";
        return result;
    }
    CKernelHandle thread;
    thread.Reset(process.hThread);
    result.process.Reset(process.hProcess);
    result.processId = process.dwProcessId;
    // The pipe's end of file cannot be awaited: a process the program starts
    // on the way (the runtime's desktop process) may inherit the write end and
    // outlive it. So the output is read while it lasts, until the program ends.
    const auto drain = [&]() {
        char buffer[4096];
        DWORD available = 0, read = 0;
        while (PeekNamedPipe(readEnd.Get(), nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
               ReadFile(readEnd.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
            result.output.append(buffer, read);
        }
    };
    while (WaitForSingleObject(result.process.Get(), 20) == WAIT_TIMEOUT) drain();
    drain();
    GetExitCodeProcess(result.process.Get(), &result.exitCode);
    return result;
}

CRunResult RunGrab(const std::vector<std::wstring>& args) {
    std::vector<std::wstring> all = {L"--module", ModulePath()};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(GrabProgramPath(), all);
}

std::vector<DWORD> GrabProcessesStartedBy(DWORD processId) {
    std::vector<DWORD> children;
    CFileHandle snapshot;
    snapshot.Reset(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.IsOpen()) return children;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        // The runtime may start helpers of its own (its desktop process); only
        // readers count.
        if (entry.th32ParentProcessID == processId && _wcsicmp(entry.szExeFile, L"tavrin-grab.exe") == 0) {
            children.push_back(entry.th32ProcessID);
        }
    }
    return children;
}

std::vector<std::wstring> ChannelFoldersIn(const std::wstring& folder, DWORD processId) {
    wchar_t prefix[64];
    swprintf(prefix, ARRAYSIZE(prefix), L"tavrin-channel-%lu-", static_cast<unsigned long>(processId));
    std::vector<std::wstring> found;
    for (const std::wstring& name : FolderEntries(folder)) {
        if (name.compare(0, wcslen(prefix), prefix) == 0) found.push_back(name);
    }
    return found;
}

std::vector<std::wstring> ChannelFoldersOf(const CRunResult& run) {
    std::vector<std::wstring> left;
    for (const std::wstring& name : ChannelFoldersIn(TempPath(), run.processId)) {
        if (std::find(run.tempBefore.begin(), run.tempBefore.end(), name) != run.tempBefore.end()) continue;
        left.push_back(name);
    }
    return left;
}
