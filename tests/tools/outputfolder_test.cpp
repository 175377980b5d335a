// The output folder: missing levels are made, a run that stopped early keeps
// the frames it wrote, and one that wrote none takes away exactly what it
// made.
#include <gtest/gtest.h>
#include <windows.h>

#include "grabruns.h"
#include "outputfolder.h"
#include "pngfile.h"
#include "scopedhandle.h"

namespace {

// Leaves an empty file, emptying one that exists. The handle closes on return; while it was open,
// its share mode of 0 would keep others from deleting the file.
void Touch(const std::wstring& path) {
    CFileHandle file;
    file.Reset(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file.IsOpen());
}

TEST(OutputFolder, KeepingNoFrameRemovesTheLevelsItMade) {
    CTestFolder test(kToolsTestFolder);
    const std::wstring deep = test.Child(L"a\\b\\c");
    COutputFolder output;
    std::string error;
    ASSERT_EQ(output.Prepare(deep, false, error), S_OK) << error;
    EXPECT_EQ(output.Path(), deep);
    EXPECT_TRUE(PathExists(deep));
    // The number is padded to four digits but not cut to them: 1 gives 0001 and 12345 keeps all
    // five.
    EXPECT_EQ(output.FramePath(1), deep + L"\\frame-0001.png");
    EXPECT_EQ(output.FramePath(12345), deep + L"\\frame-12345.png");
    // What a process ended while it wrote frame 1 left.
    Touch(PartialPngPath(output.FramePath(1)));
    // The partial file has to go first: Windows does not remove a folder that still holds an
    // entry, so c, and with it b and a, would stay.
    output.Keep(0);
    EXPECT_FALSE(PathExists(test.Child(L"a")));
    // The test folder was there before Prepare, so it is not among the levels to remove.
    EXPECT_TRUE(PathExists(test.Path()));
}

TEST(OutputFolder, KeepingFramesKeepsThemWholeAndTheFolder) {
    CTestFolder test(kToolsTestFolder);
    const std::wstring deep = test.Child(L"a\\b");
    COutputFolder output;
    std::string error;
    ASSERT_EQ(output.Prepare(deep, false, error), S_OK) << error;
    const BYTE rgb[2 * 2 * 3] = {};
    for (unsigned long index = 1; index <= 2; ++index) {
        ASSERT_TRUE(WritePngFile(output.FramePath(index), rgb, 2, 2, error)) << error;
        EXPECT_FALSE(PathExists(PartialPngPath(output.FramePath(index))));
    }
    // A partial file for the frame after the last one kept, as an interrupted third write leaves
    // it.
    Touch(PartialPngPath(output.FramePath(3)));
    output.Keep(2);
    EXPECT_TRUE(PathExists(output.FramePath(1)));
    EXPECT_TRUE(PathExists(output.FramePath(2)));
    EXPECT_FALSE(PathExists(PartialPngPath(output.FramePath(3))));
    // Exactly the two PNG files remain, so no other leftover is hidden by the checks by name.
    EXPECT_EQ(FolderEntries(deep).size(), 2u);
}

TEST(OutputFolder, AFolderThatExistedStaysWithWhatElseItHolds) {
    CTestFolder test(kToolsTestFolder);
    const std::wstring kept = test.Child(L"notes.txt");
    Touch(kept);
    COutputFolder output;
    std::string error;
    // The trailing separator checks that an existing folder is still recognised when its path is
    // written that way.
    ASSERT_EQ(output.Prepare(test.Path() + L"\\", false, error), S_OK) << error;
    output.Keep(0);
    EXPECT_TRUE(PathExists(test.Path()));
    EXPECT_TRUE(PathExists(kept));
}

TEST(OutputFolder, AFileInTheWayIsReported) {
    CTestFolder test(kToolsTestFolder);
    Touch(test.Child(L"taken"));
    COutputFolder output;
    std::string error;
    EXPECT_TRUE(FAILED(output.Prepare(test.Child(L"taken\\frames"), false, error)));
    EXPECT_NE(error.find("is a file, not a folder"), std::string::npos) << error;
}

}  // namespace
