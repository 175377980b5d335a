// Runs of tavrin-grab for the tool tests and the consumer library's tests:
// the built program and module, child runs, and what a run leaves behind.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "buildtreepath.h"
#include "scopedhandle.h"
#include "testfolder.h"

std::wstring GrabProgramPath();
std::wstring ModulePath();
#ifdef TAVRIN_PEER_MODULE_FILE
// Tavrin.ax of the other bitness's build tree.
std::wstring PeerModulePath();
#endif

// The tag of the own folders (CTestFolder) of the tests that run tavrin-grab.
constexpr wchar_t kToolsTestFolder[] = L"tavrin-tools-test";

// Folders tavrin-channel-<processId>-* in folder.
std::vector<std::wstring> ChannelFoldersIn(const std::wstring& folder, DWORD processId);

// Names of the entries of folder, "." and ".." left out.
std::vector<std::wstring> FolderEntries(const std::wstring& folder);

struct CRunResult {
    DWORD exitCode = 0;
    DWORD processId = 0;
    std::string output;  // stdout and stderr together
    // The ended process, held open so that its id is not given to another
    // process while the test still looks for what this one left behind.
    CKernelHandle process;
    // The temp folder's entries before the run.
    std::vector<std::wstring> tempBefore;
};

// Runs program with args and waits for it, with its output collected.
CRunResult RunProgram(const std::wstring& program, const std::vector<std::wstring>& args);
// tavrin-grab with --module pointing at the built module, then args.
CRunResult RunGrab(const std::vector<std::wstring>& args);

// Ids of the running tavrin-grab processes that processId started.
std::vector<DWORD> GrabProcessesStartedBy(DWORD processId);
// Folders tavrin-channel-<processId>-* that the run left in the temp folder
// (one that was there before it, from an earlier run, does not count).
std::vector<std::wstring> ChannelFoldersOf(const CRunResult& run);
