// The output folder: missing levels are made, and a failed grab takes away
// exactly what it made.
#include <gtest/gtest.h>
#include <windows.h>

#include "grabtesting.h"
#include "outputfolder.h"

namespace {

// The assertion leaves only this function, not the calling test, which goes on without the file.
// The handle is closed at once because it was opened without sharing and would block a later
// delete.
void Touch(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

TEST(OutputFolder, DiscardRemovesTheFramesAndTheLevelsItMade) {
    CTestFolder test(kToolsTestFolder);
    const std::wstring deep = test.Child(L"a\\b\\c");
    COutputFolder output;
    std::string error;
    ASSERT_EQ(output.Prepare(deep, error), S_OK) << error;
    EXPECT_EQ(output.Path(), deep);
    EXPECT_TRUE(PathExists(deep));
    // Four digits are the least, not a limit: 1 is padded to 0001 and 12345 keeps all five.
    EXPECT_EQ(output.FramePath(1), deep + L"\\frame-0001.png");
    EXPECT_EQ(output.FramePath(12345), deep + L"\\frame-12345.png");
    Touch(output.FramePath(1));
    Touch(output.FramePath(2));
    output.Discard(2);
    // Checking the topmost new level is enough, since b and c lay inside it.
    EXPECT_FALSE(PathExists(test.Child(L"a")));
    EXPECT_TRUE(PathExists(test.Path()));
}

TEST(OutputFolder, AFolderThatExistedStaysWithWhatElseItHolds) {
    CTestFolder test(kToolsTestFolder);
    const std::wstring kept = test.Child(L"notes.txt");
    Touch(kept);
    COutputFolder output;
    std::string error;
    // The trailing backslash is deliberate input: the folder must still be recognised as an
    // existing one.
    ASSERT_EQ(output.Prepare(test.Path() + L"\\", error), S_OK) << error;
    Touch(output.FramePath(1));
    output.Discard(1);
    EXPECT_FALSE(PathExists(output.FramePath(1)));
    EXPECT_TRUE(PathExists(kept));
}

TEST(OutputFolder, AFileInTheWayIsReported) {
    CTestFolder test(kToolsTestFolder);
    Touch(test.Child(L"taken"));
    COutputFolder output;
    std::string error;
    // The file blocks a parent level here, not the last one, so the check has to cover every level
    // on the way down.
    EXPECT_TRUE(FAILED(output.Prepare(test.Child(L"taken\\frames"), error)));
    EXPECT_NE(error.find("is a file, not a folder"), std::string::npos) << error;
}

}  // namespace
