// The channel's working folder: a folder that cannot be removed yet, because
// a file in it is still held open (as a sink holds its backing file), is
// reported and kept, so that it goes once the file is let go.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "errortext.h"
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

}  // namespace
