#pragma once
// The binaries of both bitnesses that the cross-bitness tests run, this
// tree's (64-bit) and the other tree's (32-bit), and runs of the peer program.

#include <windows.h>

#include <string>
#include <vector>

#include "ansitext.h"
#include "childprocess.h"
#include "scopedhandle.h"

struct CBitness {
    const char* name;    // "32-bit" or "64-bit"
    WORD machine;        // IMAGE_FILE_MACHINE_I386 or _AMD64
    std::wstring module; // Tavrin.ax
    std::wstring peer;   // crossbitness_peer.exe
};

const CBitness& Bits32();
const CBitness& Bits64();

// Empty when the binaries of both bitnesses are there, each of its machine
// type; otherwise what is wrong and what to do about it.
std::string CheckBinaries();

// A channel name for the peers: path/frame.tmp with forward slashes, so that
// its base name is a valid kernel object name.
std::wstring PeerChannelName(const std::wstring& folder);

struct CPeerResult {
    bool ended = false;          // by itself, within the time allowed
    DWORD exitCode = 0xFFFFFFFF;
    std::vector<std::string> report;
    // The report in one line, for failure messages.
    std::string Text() const;
    bool Ok() const { return ended && exitCode == 0 && !report.empty() && report.back() == "ok"; }
    // The file named by the line "module ...", empty when there is none.
    std::string Module() const;
};

// The peer program of one bitness, started with a role and its arguments; the
// report goes to reportPath, which Wait reads back.
class CPeerRun {
public:
    bool Start(const CBitness& bits, const char* role, const std::vector<std::wstring>& args,
               const std::wstring& reportPath);
    HANDLE Handle() const { return m_process.Handle(); }
    // Waits up to timeoutMs; a peer still running then is ended.
    CPeerResult Wait(DWORD timeoutMs);

private:
    CChildProcess m_process;
    std::wstring m_report;
};

// A manual-reset event that the peers open by name; closed when it goes.
class CNamedEvent {
public:
    explicit CNamedEvent(const char* tag);
    HANDLE Handle() const { return m_event.Get(); }
    std::wstring Name() const;

private:
    std::string m_name;
    CKernelHandle m_event;
};
