/*
 * Starts the consumer and drives it through a shared block and two auto-reset events. Launch must
 * succeed before Measure, which fills the block, signals go and blocks in WaitDone. That wait also
 * watches the process, so a consumer that dies ends it early. Only one command can be outstanding,
 * because the block holds a single set of parameters and results.
 */
#include "consumerprocess.h"

#include <vfwmsgs.h>

#include <vector>

#include "win32result.h"

CConsumerProcess::~CConsumerProcess() {
    if (!m_process.IsOpen()) return;
    if (m_block) {
        m_block->command = kConsumerQuit;
        SetEvent(m_go.Get());
    }
    if (WaitForSingleObject(m_process.Get(), 5000) != WAIT_OBJECT_0)
        TerminateProcess(m_process.Get(), 1);
}

HRESULT CConsumerProcess::Launch(const std::string& tag, const std::string& baseName) {
    const ConsumerControlNames names = MakeConsumerControlNames(tag);
    // All three objects must exist before the process starts, since the consumer only opens them
    // by name and exits with 2 if one is missing.
    m_blockMapping.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            sizeof(ConsumerControlBlock), names.block.c_str()));
    m_go.Reset(CreateEventA(nullptr, FALSE, FALSE, names.go.c_str()));
    m_done.Reset(CreateEventA(nullptr, FALSE, FALSE, names.done.c_str()));
    if (!m_blockMapping.IsOpen() || !m_go.IsOpen() || !m_done.IsOpen())
        return HResultFromLastError();
    m_blockView.Reset(MapViewOfFile(m_blockMapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0,
                                    sizeof(ConsumerControlBlock)));
    m_block = static_cast<ConsumerControlBlock*>(m_blockView.Get());
    if (!m_block) return HResultFromLastError();

    char self[MAX_PATH];
    if (!GetModuleFileNameA(nullptr, self, MAX_PATH)) return HResultFromLastError();
    // The path is quoted because it may hold spaces; tag and baseName are not, so neither may
    // contain one.
    std::string commandLine = std::string("\"") + self + "\" --consumer " + tag + " " + baseName;
    std::vector<char> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(self, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return HResultFromLastError();
    CKernelHandle thread;
    thread.Reset(info.hThread);
    m_process.Reset(info.hProcess);
    return WaitDone(30000);
}

HRESULT CConsumerProcess::Measure(ConsumerMode mode, LONG width, LONG height, LONG warmupFrames,
                                  double windowSeconds, ConsumerControlBlock& results) {
    if (!m_block) return E_UNEXPECTED;
    m_block->command = kConsumerMeasure;
    m_block->mode = mode;
    m_block->width = width;
    m_block->height = height;
    m_block->warmupFrames = warmupFrames;
    m_block->windowSeconds = windowSeconds;
    SetEvent(m_go.Get());
    // The 30 s on top leave room for warm-up frames and their time-outs: a window of 0.5 s waits
    // at most 30500 ms.
    const HRESULT hr = WaitDone(static_cast<DWORD>(windowSeconds * 1000) + 30000);
    if (SUCCEEDED(hr)) results = *m_block;
    return hr;
}

HRESULT CConsumerProcess::WaitDone(DWORD timeoutMs) {
    // done comes first because the lowest signalled index wins: an answer given just before the
    // consumer ended still counts as S_OK.
    const HANDLE waits[] = {m_done.Get(), m_process.Get()};
    switch (WaitForMultipleObjects(2, waits, FALSE, timeoutMs)) {
    case WAIT_OBJECT_0:
        return S_OK;
    case WAIT_OBJECT_0 + 1:
        return E_FAIL;  // the consumer ended
    case WAIT_TIMEOUT:
        return VFW_E_TIME_EXPIRED;
    default:
        return HResultFromLastError();
    }
}
