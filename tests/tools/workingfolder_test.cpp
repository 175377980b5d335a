// The channel's working folder: a folder that cannot be removed yet, because
// a file in it is still held open (as a sink holds its backing file), is
// reported and kept, so that it goes once the file is let go. The folders of
// processes that ended without removing theirs go at the next start.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "childprocess.h"
#include "errortext.h"
#include "grabtesting.h"
#include "scopedhandle.h"
#include "testfolder.h"
#include "workingfolder.h"

namespace {

const wchar_t kPrefix[] = L"tavrin-workingfolder-test";

// A file in folder, open without delete sharing, so the folder cannot go.
void HoldFileIn(const std::wstring& folder, CFileHandle& file) {
    file.Reset(CreateFileW((folder + L"\\held.bin").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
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

// Folders named as the channel's are, of an ended process, of one that runs
// and of this one, and a folder whose name carries no process id.
TEST(WorkingFolder, TheFoldersOfEndedProcessesGoAndTheOthersStay) {
    wchar_t prefix[64];
    swprintf(prefix, ARRAYSIZE(prefix), L"tavrin-abandoned-test-%lu", GetCurrentProcessId());
    wchar_t temp[MAX_PATH + 1];
    ASSERT_NE(GetTempPathW(ARRAYSIZE(temp), temp), 0u);
    const auto folderOf = [&](const std::wstring& rest) { return std::wstring(temp) + prefix + L"-" + rest; };

    CChildProcess ended;
    ASSERT_TRUE(ended.Start(L"\"" + GrabProgramPath() + L"\" --help"));
    DWORD exitCode = 0;
    ASSERT_TRUE(ended.Wait(30000, &exitCode));
    const DWORD endedId = GetProcessId(ended.Handle());
    // Suspended, it runs until the test ends it.
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION running = {};
    std::wstring line = L"\"" + GrabProgramPath() + L"\" --help";
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                               &startup, &running))
        << DescribeWin32Error(GetLastError());

    const struct {
        std::wstring folder;
        bool stays;
    } cases[] = {
        {folderOf(std::to_wstring(endedId) + L"-1"), false},
        {folderOf(std::to_wstring(endedId) + L"-2-a8f3"), false},
        {folderOf(std::to_wstring(running.dwProcessId) + L"-1"), true},
        {folderOf(std::to_wstring(GetCurrentProcessId()) + L"-1"), true},
        {folderOf(L"x-1"), true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(CreateDirectoryW(c.folder.c_str(), nullptr)) << NarrowText(c.folder.c_str());
        CFileHandle file;
        file.Reset(CreateFileW((c.folder + L"\\frame.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN, nullptr));
        ASSERT_TRUE(file.IsOpen());
    }
    CWorkingFolder::RemoveAbandoned(prefix);
    for (const auto& c : cases) {
        EXPECT_EQ(PathExists(c.folder), c.stays) << NarrowText(c.folder.c_str());
        RemoveTree(c.folder);
    }
    TerminateProcess(running.hProcess, 1);
    WaitForSingleObject(running.hProcess, INFINITE);
    CloseHandle(running.hThread);
    CloseHandle(running.hProcess);
}

}  // namespace
