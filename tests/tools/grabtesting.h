// Shared helpers of the tool tests: the built program and module, child runs
// of tavrin-grab and reading its PNG files back.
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

// The tag of the tool tests' own folders (CTestFolder).
constexpr wchar_t kToolsTestFolder[] = L"tavrin-tools-test";

// A folder name that the ANSI code page of Western systems (1252) lacks, as
// a Chinese user name is there.
constexpr wchar_t kBeyondAnsiName[] = L"\u6a21\u5757";
// Whether the ANSI code page carries text whole.
bool AnsiCarries(const std::wstring& text);
// The short (8.3) form of an existing path; empty when the system gives none.
std::wstring ShortPathOf(const std::wstring& path);
// The Windows temp folder, without a separator.
std::wstring SystemTempFolder();
// Folders tavrin-channel-<processId>-* in folder.
std::vector<std::wstring> ChannelFoldersIn(const std::wstring& folder, DWORD processId);

// TMP and TEMP point to folder while it lives, for this process and the
// programs it starts.
class CScopedTempFolder {
public:
    explicit CScopedTempFolder(const std::wstring& folder);
    ~CScopedTempFolder();
    CScopedTempFolder(const CScopedTempFolder&) = delete;
    CScopedTempFolder& operator=(const CScopedTempFolder&) = delete;

private:
    static constexpr const wchar_t* kNames[2] = {L"TMP", L"TEMP"};
    bool m_had[2] = {};
    std::wstring m_saved[2];
};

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

struct CDecodedFrame {
    int width = 0;
    int height = 0;
    std::vector<BYTE> rgb;  // 3 bytes a pixel
};

// Decodes a PNG file with stb_image into RGB.
bool LoadPng(const std::wstring& path, CDecodedFrame& frame);
// frame-0001.png, frame-0002.png, ... of folder until one is missing.
std::vector<CDecodedFrame> LoadGrabbedFrames(const std::wstring& folder);

// The frame number the pattern's counter strip shows.
unsigned long ReadFrameCounter(const CDecodedFrame& frame);
// What pattern frame number looks like once converted to RGB.
std::vector<BYTE> ExpectedPatternRgb(unsigned long number, LONG width, LONG height);
