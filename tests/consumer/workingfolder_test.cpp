// The channel's working folder: a folder that cannot be removed yet, because
// a file in it is still held open (as a sink holds its backing file), is
// reported and kept, so that it goes once the file is let go. The folders
// that no owner holds any more go at the next start, and nothing else does.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

#include "childprocess.h"
#include "errortext.h"
#include "grabruns.h"
#include "scopedhandle.h"
#include "tempfolders.h"
#include "testfolder.h"
#include "workingfolder.h"

namespace {

const wchar_t kPrefix[] = L"tavrin-workingfolder-test";

// The folder's backing file, open without delete sharing as the sink holds
// it, so the folder cannot go.
void HoldFileIn(const std::wstring& folder, CFileHandle& file) {
    file.Reset(CreateFileW((folder + L"\\" + CWorkingFolder::kFileName).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
}

TEST(WorkingFolder, AFolderThatCannotGoIsReportedAndKeptUntilItCan) {
    CWorkingFolder folder;
    std::string error;
    ASSERT_EQ(folder.Create(kPrefix, error), S_OK) << error;
    const std::wstring first = folder.Path();
    CFileHandle held;
    HoldFileIn(first, held);
    ASSERT_TRUE(held.IsOpen()) << DescribeWin32Error(GetLastError());

    EXPECT_TRUE(FAILED(folder.Create(kPrefix, error)));
    EXPECT_NE(error.find("cannot remove the previous working folder " + NarrowText(first.c_str())),
              std::string::npos)
        << error;
    EXPECT_EQ(folder.Path(), first) << "the folder left behind is forgotten";
    EXPECT_TRUE(PathExists(first));

    held.Close();
    error.clear();
    ASSERT_EQ(folder.Create(kPrefix, error), S_OK) << error;
    EXPECT_FALSE(PathExists(first)) << "the kept folder is not removed once its file is let go";
    EXPECT_NE(folder.Path(), first);
    const std::wstring second = folder.Path();
    EXPECT_TRUE(folder.Remove());
    EXPECT_TRUE(folder.Path().empty());
    EXPECT_FALSE(PathExists(second));
}

TEST(WorkingFolder, TheDestructorRemovesAFolderThatCouldNotGoEarlier) {
    std::wstring path;
    {
        CWorkingFolder folder;
        std::string error;
        ASSERT_EQ(folder.Create(kPrefix, error), S_OK) << error;
        path = folder.Path();
        CFileHandle held;
        HoldFileIn(path, held);
        ASSERT_TRUE(held.IsOpen()) << DescribeWin32Error(GetLastError());
        EXPECT_FALSE(folder.Remove());
        EXPECT_EQ(folder.Path(), path);
    }
    EXPECT_FALSE(PathExists(path));
}

// A clearing that judges a live owner's folder while the owner removes it
// keeps the owner from nothing, as when two consumers start side by side.
TEST(WorkingFolder, AClearingBesideItNeverKeepsAnOwnerFromRemovingItsFolder) {
    wchar_t prefix[64];
    swprintf(prefix, ARRAYSIZE(prefix), L"tavrin-beside-test-%lu", GetCurrentProcessId());
    volatile LONG done = 0;
    struct CClearing {
        const wchar_t* prefix;
        volatile LONG* done;
        static DWORD WINAPI Run(LPVOID self) {
            const CClearing& clearing = *static_cast<CClearing*>(self);
            while (!InterlockedCompareExchange(clearing.done, 0, 0)) CWorkingFolder::RemoveAbandoned(clearing.prefix);
            return 0;
        }
    } clearing = {prefix, &done};
    CKernelHandle thread;
    thread.Reset(CreateThread(nullptr, 0, CClearing::Run, &clearing, 0, nullptr));
    ASSERT_NE(thread.Get(), nullptr);
    int failures = 0;
    std::string error;
    for (int round = 0; round < 300; ++round) {
        CWorkingFolder folder;
        if (FAILED(folder.Create(prefix, error))) {
            ++failures;
        } else if (!folder.Remove()) {
            ++failures;
            error = "cannot remove " + NarrowText(folder.Path().c_str()) + ": " + DescribeWin32Error(GetLastError());
        }
    }
    InterlockedExchange(&done, 1);
    EXPECT_EQ(WaitForSingleObject(thread.Get(), 30000), WAIT_OBJECT_0) << "the clearing did not end";
    EXPECT_EQ(failures, 0) << "of 300 folders made and removed beside a clearing; the last: " << error;
}

// The path Unix programs know for path; empty when the runtime gives none.
std::string UnixPathOf(const std::wstring& path) {
    using CUnixFileName = char*(CDECL*)(LPCWSTR);
    const auto unixFileName = reinterpret_cast<CUnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    char* name = unixFileName ? unixFileName(path.c_str()) : nullptr;
    if (!name) return std::string();
    const std::string unixPath = name;
    HeapFree(GetProcessHeap(), 0, name);
    return unixPath;
}

// Runs a Unix program, as this runtime lets a Windows program do, and waits
// up to 10 s until done() holds: the runtime's process ends at once, while
// the Unix one still runs.
template <class Done>
bool RunUnixCommand(const std::string& line, Done done) {
    CChildProcess child;
    if (!child.Start(WidenText(line.c_str()))) return false;
    for (int wait = 0; wait < 1000 && !done(); ++wait) Sleep(10);
    return done();
}

// A Unix symbolic link at link to target (a Unix path, absolute or relative).
bool MakeUnixLink(const std::string& target, const std::wstring& link) {
    const std::string linkPath = UnixPathOf(link);
    return !linkPath.empty() && RunUnixCommand("/bin/ln -s \"" + target + "\" \"" + linkPath + "\"",
                                               [&] { return PathExists(link); });
}

void RemoveUnixLink(const std::wstring& link) {
    const std::string linkPath = UnixPathOf(link);
    if (!linkPath.empty()) RunUnixCommand("/bin/rm -f \"" + linkPath + "\"", [&] { return !PathExists(link); });
}

// A junction at link to the folder target: the runtime's own where it makes
// one, else a Unix link by a relative path, as the runtime refuses
// FSCTL_SET_REPARSE_POINT and a junction's target is resolved alike.
bool MakeJunction(const std::wstring& target, const std::wstring& link, const std::string& relativeTarget) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    CFileHandle folder;
    folder.Reset(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const std::wstring substitute = L"\\??\\" + target;
    // REPARSE_DATA_BUFFER's mount point form: tag, sizes, the two names.
    std::vector<BYTE> data(16 + (substitute.size() + target.size() + 2) * sizeof(wchar_t));
    const WORD substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    const WORD printBytes = static_cast<WORD>(target.size() * sizeof(wchar_t));
    const WORD fields[] = {static_cast<WORD>(data.size() - 8), 0, 0, substituteBytes,
                           static_cast<WORD>(substituteBytes + sizeof(wchar_t)), printBytes};
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    memcpy(data.data(), &tag, sizeof tag);
    memcpy(data.data() + 4, fields, sizeof fields);
    memcpy(data.data() + 16, substitute.c_str(), substituteBytes);
    memcpy(data.data() + 16 + substituteBytes + sizeof(wchar_t), target.c_str(), printBytes);
    DWORD returned = 0;
    if (folder.IsOpen() && DeviceIoControl(folder.Get(), FSCTL_SET_REPARSE_POINT, data.data(),
                                           static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr)) {
        return true;
    }
    folder.Close();
    RemoveDirectoryW(link.c_str());
    return MakeUnixLink(relativeTarget, link);
}

// A process that runs until the test ends it, to hold a handle or an id.
class CSuspendedProcess {
public:
    CSuspendedProcess() {
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        std::wstring line = L"\"" + GrabProgramPath() + L"\" --help";
        PROCESS_INFORMATION process = {};
        if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                           &process)) {
            m_thread.Reset(process.hThread);
            m_process.Reset(process.hProcess);
            m_id = process.dwProcessId;
        }
    }
    ~CSuspendedProcess() { End(); }

    bool Running() const { return m_process.IsOpen(); }
    DWORD Id() const { return m_id; }
    // Hands the process a handle of ours, which is closed even when that fails.
    bool Take(HANDLE handle) {
        HANDLE theirs = nullptr;
        return DuplicateHandle(GetCurrentProcess(), handle, m_process.Get(), &theirs, 0, FALSE,
                               DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE) != FALSE;
    }
    void End() {
        if (!m_process.IsOpen()) return;
        TerminateProcess(m_process.Get(), 1);
        WaitForSingleObject(m_process.Get(), INFINITE);
        m_thread.Close();
        m_process.Close();
        m_id = 0;
    }

private:
    CKernelHandle m_thread;
    CKernelHandle m_process;
    DWORD m_id = 0;
};

// What stands at a folder name of the prefix in the temp folder.
enum class CFolderKind { kFolder, kLinkToVictim, kJunctionToVictim };
// Its owner file: none (an older version's folder), one nobody holds, one
// that a running process holds, a link to a victim's file.
enum class COwner { kNone, kGone, kHeld, kLinkToVictim };
// Its backing file.
enum class CSinkFile { kNone, kFile, kLinkToVictim };
// Whose process id its name carries, if any.
enum class CNamedId { kEnded, kRunning, kThis, kNone };

// Folders named as the channel's are, in the temp folder, of every kind a
// clearing meets. The ones the library made and no owner holds go; nothing
// else goes, and nothing outside them. A victim's folder holds files of the
// library's names, so that a clearing that followed a link would take them.
TEST(WorkingFolder, OnlyTheLibrarysOwnFoldersThatNoOwnerHoldsGo) {
    wchar_t prefix[64];
    swprintf(prefix, ARRAYSIZE(prefix), L"tavrin-abandoned-test-%lu", GetCurrentProcessId());
    wchar_t temp[MAX_PATH + 1];
    ASSERT_NE(GetTempPathW(ARRAYSIZE(temp), temp), 0u);

    CTestFolder victim(L"tavrin-victim");
    ASSERT_TRUE(victim.Valid());
    const wchar_t* const victimFiles[] = {CWorkingFolder::kFileName, CWorkingFolder::kOwnerFileName, L"keep.txt"};
    for (const wchar_t* name : victimFiles) {
        CFileHandle file;
        file.Reset(CreateFileW(victim.Child(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(file.IsOpen()) << DescribeWin32Error(GetLastError());
    }
    const std::string victimFolder = UnixPathOf(victim.Path());
    const std::string victimFile = UnixPathOf(victim.Child(L"keep.txt"));
    // Beside the links, in the temp folder.
    const std::string victimLeaf = NarrowText(victim.Path().substr(victim.Path().find_last_of(L'\\') + 1).c_str());
    ASSERT_FALSE(victimFolder.empty()) << "the runtime gives no Unix path";

    CChildProcess ended;
    ASSERT_TRUE(ended.Start(L"\"" + GrabProgramPath() + L"\" --help"));
    DWORD exitCode = 0;
    ASSERT_TRUE(ended.Wait(30000, &exitCode));
    const DWORD endedId = GetProcessId(ended.Handle());
    CSuspendedProcess running;
    ASSERT_TRUE(running.Running()) << DescribeWin32Error(GetLastError());
    CSuspendedProcess holder;
    ASSERT_TRUE(holder.Running()) << DescribeWin32Error(GetLastError());

    const struct {
        const char* what;
        CNamedId id;
        const wchar_t* rest;  // what follows "<prefix>-<id>", or "<prefix>-"
        CFolderKind kind;
        COwner owner;
        CSinkFile sinkFile;
        bool strangersFile;
        bool stays;
        bool inSystemTemp = false;  // where a library whose temp folder it cannot use makes them
    } cases[] = {
        {"an abandoned folder", CNamedId::kEnded, L"-1-0123456789abcdef", CFolderKind::kFolder, COwner::kGone,
         CSinkFile::kFile, false, false},
        {"an abandoned folder whose id a running process has now", CNamedId::kRunning, L"-2-0123456789abcdef",
         CFolderKind::kFolder, COwner::kGone, CSinkFile::kFile, false, false},
        {"a live owner's folder named after an ended process", CNamedId::kEnded, L"-3-0123456789abcdef",
         CFolderKind::kFolder, COwner::kHeld, CSinkFile::kFile, false, true},
        {"an older version's folder of an ended process", CNamedId::kEnded, L"-4", CFolderKind::kFolder,
         COwner::kNone, CSinkFile::kFile, false, false},
        {"an older version's folder with the random part", CNamedId::kEnded, L"-5-0123456789abcdef",
         CFolderKind::kFolder, COwner::kNone, CSinkFile::kFile, false, false},
        {"an older version's folder of a running process", CNamedId::kRunning, L"-6", CFolderKind::kFolder,
         COwner::kNone, CSinkFile::kFile, false, true},
        {"an older version's folder of this process", CNamedId::kThis, L"-7", CFolderKind::kFolder, COwner::kNone,
         CSinkFile::kNone, false, true},
        {"an abandoned folder with a stranger's file", CNamedId::kEnded, L"-8-0123456789abcdef",
         CFolderKind::kFolder, COwner::kGone, CSinkFile::kFile, true, true},
        {"a link to the victim's folder", CNamedId::kEnded, L"-9-0123456789abcdef", CFolderKind::kLinkToVictim,
         COwner::kNone, CSinkFile::kNone, false, true},
        {"a junction to the victim's folder", CNamedId::kEnded, L"-10", CFolderKind::kJunctionToVictim,
         COwner::kNone, CSinkFile::kNone, false, true},
        {"an abandoned folder whose backing file is a link to the victim's file", CNamedId::kEnded,
         L"-11-0123456789abcdef", CFolderKind::kFolder, COwner::kGone, CSinkFile::kLinkToVictim, false, true},
        {"an older version's folder whose backing file is a link to the victim's file", CNamedId::kEnded, L"-12",
         CFolderKind::kFolder, COwner::kNone, CSinkFile::kLinkToVictim, false, true},
        {"an abandoned folder whose owner file is a link to the victim's file", CNamedId::kEnded,
         L"-13-0123456789abcdef", CFolderKind::kFolder, COwner::kLinkToVictim, CSinkFile::kFile, false, true},
        {"a random part the library does not make", CNamedId::kEnded, L"-14-a8f3", CFolderKind::kFolder,
         COwner::kNone, CSinkFile::kFile, false, true},
        {"a name without a process id", CNamedId::kNone, L"x-15", CFolderKind::kFolder, COwner::kGone,
         CSinkFile::kFile, false, true},
        {"an abandoned folder in the Windows temp folder", CNamedId::kEnded, L"-16-0123456789abcdef",
         CFolderKind::kFolder, COwner::kGone, CSinkFile::kFile, false, false, true},
    };
    // Taken away at the end however the test ends, the links first: the
    // runtime deletes a link's target, not the link.
    struct CMadeEntries {
        std::vector<std::wstring> folders;
        std::vector<std::wstring> links;
        ~CMadeEntries() {
            for (const std::wstring& link : links) RemoveUnixLink(link);
            for (const std::wstring& folder : folders) RemoveTree(folder);
        }
    } made;
    std::vector<std::wstring> folders;  // each case's
    std::wstring heldFolder;
    for (const auto& c : cases) {
        const DWORD id = c.id == CNamedId::kEnded ? endedId
                         : c.id == CNamedId::kRunning ? running.Id()
                                                      : GetCurrentProcessId();
        const std::wstring base = c.inSystemTemp ? SystemTempFolder() + L"\\" : std::wstring(temp);
        const std::wstring folder =
            base + prefix + L"-" + (c.id == CNamedId::kNone ? L"" : std::to_wstring(id)) + c.rest;
        folders.push_back(folder);
        if (c.kind != CFolderKind::kFolder) made.links.push_back(folder);
        if (c.kind == CFolderKind::kLinkToVictim) {
            ASSERT_TRUE(MakeUnixLink(victimFolder, folder)) << c.what;
            continue;
        }
        if (c.kind == CFolderKind::kJunctionToVictim) {
            ASSERT_TRUE(MakeJunction(victim.Path(), folder, victimLeaf)) << c.what;
            continue;
        }
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << c.what;
        made.folders.push_back(folder);
        const std::wstring owner = folder + L"\\" + CWorkingFolder::kOwnerFileName;
        const std::wstring sinkFile = folder + L"\\" + CWorkingFolder::kFileName;
        if (c.owner == COwner::kGone || c.owner == COwner::kHeld) {
            CFileHandle file;
            file.Reset(CreateFileW(owner.c_str(), DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
            ASSERT_TRUE(file.IsOpen()) << c.what;
            if (c.owner == COwner::kHeld) {
                ASSERT_TRUE(holder.Take(file.Detach())) << DescribeWin32Error(GetLastError());
                heldFolder = folder;
            }
        }
        if (c.owner == COwner::kLinkToVictim) {
            made.links.push_back(owner);
            ASSERT_TRUE(MakeUnixLink(victimFile, owner)) << c.what;
        }
        if (c.sinkFile == CSinkFile::kFile) {
            CFileHandle file;
            file.Reset(CreateFileW(sinkFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr));
            ASSERT_TRUE(file.IsOpen()) << c.what;
        }
        if (c.sinkFile == CSinkFile::kLinkToVictim) {
            made.links.push_back(sinkFile);
            ASSERT_TRUE(MakeUnixLink(victimFile, sinkFile)) << c.what;
        }
        if (c.strangersFile) {
            CFileHandle file;
            file.Reset(CreateFileW((folder + L"\\notes.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                   nullptr));
            ASSERT_TRUE(file.IsOpen()) << c.what;
        }
    }
    // A folder this process made and holds, named as the channel's.
    CWorkingFolder own;
    std::string error;
    ASSERT_EQ(own.Create(prefix, error), S_OK) << error;

    CWorkingFolder::RemoveAbandoned(prefix);
    for (size_t i = 0; i < ARRAYSIZE(cases); ++i) {
        EXPECT_EQ(PathExists(folders[i]), cases[i].stays) << cases[i].what;
        if (cases[i].strangersFile) {
            EXPECT_TRUE(PathExists(folders[i] + L"\\notes.txt")) << cases[i].what;
        }
    }
    EXPECT_TRUE(PathExists(heldFolder + L"\\" + CWorkingFolder::kFileName)) << "a live owner's file went";
    EXPECT_TRUE(PathExists(own.Path())) << "this process's own folder went";
    for (const wchar_t* name : victimFiles) {
        EXPECT_TRUE(PathExists(victim.Child(name))) << "the victim lost " << NarrowText(name);
    }

    // Its owner ended, the held folder goes at the next clearing.
    holder.End();
    CWorkingFolder::RemoveAbandoned(prefix);
    EXPECT_FALSE(PathExists(heldFolder)) << "the folder of an owner that ended stays";
    EXPECT_TRUE(PathExists(own.Path()));
    EXPECT_TRUE(own.Remove()) << DescribeWin32Error(GetLastError());
}

}  // namespace
