#include "readerprocess.h"

#include <cstdio>
#include <vector>

#include "channelptr.h"
#include "consoletext.h"
#include "errortext.h"
#include "grabloop.h"
#include "outputfolder.h"

namespace {

// An inheritable copy of a standard handle, so the reader writes where this
// process writes; null when there is none.
HANDLE InheritableStdHandle(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (!handle || handle == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE copy = nullptr;
    // The copy differs from the original only in being inheritable; the caller has to close it.
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

// The reader's hooks: signal the feed's advance event after each request and
// wait until the grabbing process has advanced, count each frame written in
// share, and end the grab when the grabbing process asks (through share's
// stop event) or is gone (which sets that event too).
class CReaderHooks : public CGrabHooks {
public:
    CReaderHooks(HANDLE parent, HANDLE advance, HANDLE advanced, CReaderShare& share)
        : m_parent(parent), m_advance(advance), m_advanced(advanced), m_share(share) {}

    HRESULT AfterRequest(unsigned long, std::string& error) override {
        if (!m_advance) return S_OK;
        if (!SetEvent(m_advance)) {
            error = "cannot signal the grabbing process: " + DescribeWin32Error(GetLastError());
            return E_FAIL;
        }
        HANDLE handles[2] = {m_advanced, m_share.StopHandle()};
        const DWORD waited = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (waited == WAIT_OBJECT_0) return S_OK;
        if (waited == WAIT_OBJECT_0 + 1) return OnInterrupt(error);
        error = "cannot wait for the grabbing process: " + DescribeWin32Error(GetLastError());
        return E_FAIL;
    }
    HANDLE InterruptHandle() override { return m_share.StopHandle(); }
    // E_ABORT for a stop that was asked for, which ends the grab as after its last frame.
    HRESULT OnInterrupt(std::string& error) override {
        if (WaitForSingleObject(m_parent, 0) == WAIT_OBJECT_0) {
            error = "the grabbing process ended before the reader was done";
            return E_FAIL;
        }
        return E_ABORT;
    }
    void AfterFrameWritten(unsigned long frames) override { m_share.SetFramesWritten(frames); }

private:
    HANDLE m_parent;
    HANDLE m_advance;
    HANDLE m_advanced;
    CReaderShare& m_share;
};

// This program's own file, of any length, or "". GetModuleFileNameW tells
// no size: a path that fills the buffer may have been cut, so it grows.
std::wstring OwnProgramPath() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) return std::wstring(path.data(), length);
        if (path.size() >= 32768) return std::wstring();
        path.resize(path.size() * 2);
    }
}

// Sets the stop event once the grabbing process is gone.
void CALLBACK OnParentEnded(void* stop, BOOLEAN) { SetEvent(static_cast<HANDLE>(stop)); }

}  // namespace

std::wstring QuoteArgument(const std::wstring& argument) {
    // An empty argument must be quoted too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        // Backslashes are held back until the next character is known, because they are special
        // only in front of a quote. A run of two before a quote becomes five backslashes and the
        // quote; before a letter it stays two.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

CReaderProcess::~CReaderProcess() { Terminate(); }

HRESULT CReaderProcess::Start(const CGrabOptions& options, const std::string& baseName,
                              const TavrinLayout& layout, const std::wstring& outDir,
                              const std::string& advanceEventName, const CReaderShare& share,
                              std::string& error) {
    const std::wstring self = OwnProgramPath();
    if (self.empty()) {
        error = "cannot find this program's own file to start the reader";
        return E_FAIL;
    }
    wchar_t number[64];
    std::wstring command = QuoteArgument(self);
    command += L" --reader-child " + QuoteArgument(WidenText(baseName.c_str()));
    swprintf(number, ARRAYSIZE(number), L"%ld,%ld,%ld", static_cast<long>(layout.width),
             static_cast<long>(layout.height), static_cast<long>(layout.rowBytes));
    command += L" --layout " + std::wstring(number);
    swprintf(number, ARRAYSIZE(number), L"%lu", GetCurrentProcessId());
    command += L" --parent " + std::wstring(number);
    swprintf(number, ARRAYSIZE(number), L" --frames %lu --every %lu --timeout %lu",
             options.frames, static_cast<unsigned long>(options.everyMs),
             static_cast<unsigned long>(options.timeoutMs));
    command += number;
    command += L" --out " + QuoteArgument(outDir);
    command += L" --share " + share.Handles();
    if (!advanceEventName.empty()) {
        command += L" --advance " + QuoteArgument(WidenText(advanceEventName.c_str()));
    }

    // The job ends the reader when this process goes, even if it crashes.
    m_job.Reset(CreateJobObjectW(nullptr, nullptr));
    if (m_job.IsOpen()) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(m_job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }

    CKernelHandle input;
    CKernelHandle output;
    CKernelHandle errors;
    input.Reset(InheritableStdHandle(STD_INPUT_HANDLE));
    output.Reset(InheritableStdHandle(STD_OUTPUT_HANDLE));
    errors.Reset(InheritableStdHandle(STD_ERROR_HANDLE));
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = output.Get();
    startup.hStdError = errors.Get();
    PROCESS_INFORMATION process = {};
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    if (!CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &process)) {
        const DWORD code = GetLastError();
        error = "cannot start the reader process: " + DescribeWin32Error(code);
        return HRESULT_FROM_WIN32(code);
    }
    CKernelHandle thread;
    thread.Reset(process.hThread);
    m_process.Reset(process.hProcess);
    if (m_job.IsOpen()) AssignProcessToJobObject(m_job.Get(), m_process.Get());
    ResumeThread(thread.Get());
    return S_OK;
}

DWORD CReaderProcess::ExitCode() const {
    DWORD code = 1;
    if (!m_process.IsOpen() || !GetExitCodeProcess(m_process.Get(), &code)) return 1;
    return code;
}

void CReaderProcess::Terminate() {
    if (!m_process.IsOpen()) return;
    if (WaitForSingleObject(m_process.Get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process.Get(), 1);
        WaitForSingleObject(m_process.Get(), INFINITE);
    }
    m_process.Close();
}

std::string AdvancedEventName(const std::string& advanceEventName) { return advanceEventName + "-Done"; }

int RunReaderChild(const CGrabOptions& options) {
    std::string error;
    CKernelHandle parent;
    parent.Reset(OpenProcess(SYNCHRONIZE, FALSE, options.parentProcessId));
    if (!parent.IsOpen()) {
        WriteText(stderr, FormatText("tavrin-grab: error: the reader finds no grabbing process %lu\n",
                                     static_cast<unsigned long>(options.parentProcessId)));
        return kExitFailed;
    }
    CKernelHandle advance;
    CKernelHandle advanced;
    if (!options.advanceEventName.empty()) {
        const std::string advancedName = AdvancedEventName(options.advanceEventName);
        advance.Reset(OpenEventA(EVENT_MODIFY_STATE, FALSE, options.advanceEventName.c_str()));
        if (advance.IsOpen()) advanced.Reset(OpenEventA(SYNCHRONIZE, FALSE, advancedName.c_str()));
        if (!advanced.IsOpen()) {
            error = "the reader cannot open the event " +
                    (advance.IsOpen() ? advancedName : options.advanceEventName) + ": " +
                    DescribeWin32Error(GetLastError());
        }
    }
    CReaderShare share;
    // Declared after what its callback uses, so that it is unregistered first.
    CRegisteredWait parentWait;
    if (error.empty() && SUCCEEDED(share.Open(options.shareCount, options.shareStop, error)) &&
        !RegisterWaitForSingleObject(parentWait.Receive(), parent.Get(), OnParentEnded, share.StopHandle(),
                                     INFINITE, WT_EXECUTEONLYONCE)) {
        error = "the reader cannot watch the grabbing process: " + DescribeWin32Error(GetLastError());
    }
    CChannelPtr channel;
    if (error.empty() && !channel.New()) error = "out of memory";
    COutputFolder output;
    output.Adopt(options.outDir);
    CReaderHooks hooks(parent.Get(), advance.Get(), advanced.Get(), share);
    CGrabLoop loop(channel.Get(), &output, hooks);
    HRESULT hr = error.empty() ? S_OK : E_FAIL;
    if (SUCCEEDED(hr) &&
        (TavrinAttachChannel(channel.Get(), options.childBaseName.c_str(), &options.childLayout) !=
             TAVRIN_OK ||
         TavrinOpenRegion(channel.Get()) != TAVRIN_OK)) {
        error = ChannelError(channel.Get());
        hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) hr = loop.Run(options.frames, options.everyMs, options.timeoutMs, error);
    channel.Reset();
    // Asked to stop before any frame, the grabbing process says so.
    if (hr == E_ABORT && loop.Result().frames == 0) return 0;
    // The grabbing process decides what stays of a failed run.
    if (FAILED(hr) && hr != E_ABORT) {
        PrintGrabFailure(error, loop.Result().frames, NarrowText(output.Path().c_str()));
        return kExitFailed;
    }
    PrintGrabSummary(loop.Result(), FormatText("reader process %lu", GetCurrentProcessId()),
                     NarrowText(output.Path().c_str()), stdout);
    return 0;
}
