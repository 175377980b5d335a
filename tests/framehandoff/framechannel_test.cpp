#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ansifiles.h"
#include "ansitext.h"
#include "failingnew.h"
#include "framechannel.h"
#include "framewriter.h"
#include "guardedbuffer.h"
#include "handleleaks.h"
#include "mapviewfailure.h"
#include "scopedhandle.h"
#include "testfolder.h"
#include "testvideotype.h"
#include "uniquename.h"
#include "win32result.h"

namespace {

// Each test works in its own folder, with relative channel names
// ("<unique>.tmp") whose kernel objects are unique too. The format is a
// frame writer's, which lays frames into the channel's view as the sink's does.
class FrameChannelTest : public ::testing::Test {
protected:
    // m_base must stay declared before m_path, since members are initialized in declaration order
    // and the path is built from the base.
    FrameChannelTest() : m_base(UniqueName("ch")), m_path(m_base + ".tmp") {}

    void NameChannel(CFrameChannel& channel) { ASSERT_EQ(channel.SetChannelName(Widen(m_path).c_str()), S_OK); }
    // Opens the channel for the region of the writer's format.
    HRESULT Open(CFrameChannel& channel) const { return channel.OpenChannel(m_writer.RegionSize()); }
    // As the sink does: the writer is handed the view the channel holds now.
    void HandView(const CFrameChannel& channel) { m_writer.AttachView(channel.View(), channel.ViewSize()); }
    // Lays a frame as the sink does, into the view the channel holds now.
    HRESULT WriteFrame(const CFrameChannel& channel, const BYTE* buffer, LONG dataLength) {
        HandView(channel);
        return m_writer.WriteFrame(buffer, dataLength);
    }
    std::string MappingName() const { return "Ox_Map" + m_base; }
    bool MappingExists() const {
        CKernelHandle mapping;
        mapping.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, MappingName().c_str()));
        return mapping.IsOpen();
    }

    // As a consumer does: maps the region whole and keeps only the view.
    void MapAsConsumer(CMappedView& view) {
        // The handle is local on purpose: after the return only the view refers to the section,
        // which is the case the tests of kept sections need.
        CKernelHandle mapping;
        mapping.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, MappingName().c_str()));
        ASSERT_TRUE(mapping.IsOpen());
        // A byte count of 0 maps from the offset to the end of the section, so the consumer need
        // not know the region size.
        view.Reset(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
        ASSERT_NE(view.Get(), nullptr);
    }

    // Writes bytes as the backing file, then maps the file whole under name
    // (null: none), so that no opening can empty it.
    void KeepFileMapped(const std::vector<BYTE>& bytes, const char* name, CFileHandle& file, CKernelHandle& mapping,
                        CMappedView& view) {
        ASSERT_TRUE(WriteWholeFile(m_path.c_str(), bytes));
        file.Reset(CreateFileA(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file.IsOpen());
        mapping.Reset(CreateFileMappingA(file.Get(), nullptr, PAGE_READWRITE, 0, 0, name));
        ASSERT_TRUE(mapping.IsOpen());
        view.Reset(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
        ASSERT_NE(view.Get(), nullptr);
    }

    static void ExpectClosed(const CFrameChannel& channel) {
        EXPECT_FALSE(channel.IsBackingFileOpen());
        EXPECT_EQ(channel.BackingFileHandle(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(channel.MappingHandle(), nullptr);
        EXPECT_EQ(channel.View(), nullptr);
        EXPECT_EQ(channel.ViewSize(), 0u);
    }
    void ExpectOpen(const CFrameChannel& channel) const {
        EXPECT_TRUE(channel.IsBackingFileOpen());
        EXPECT_NE(channel.MappingHandle(), nullptr);
        EXPECT_NE(channel.View(), nullptr);
        EXPECT_GE(channel.ViewSize(), m_writer.RegionSize());
    }

    CTestFolder m_folder{L"tavrin-framehandoff", CTestFolder::kEnter};
    const std::string m_base;
    const std::string m_path;
    CTestVideoType m_yuy2{16, 21, 20};  // region size 896
    CFrameWriter m_writer;
};

TEST_F(FrameChannelTest, WithoutUsableNameEveryFileOperationGives123) {
    CFrameChannel channel;
    EXPECT_EQ(channel.ChannelName(), nullptr);
    EXPECT_EQ(m_writer.RegionSize(), 2000000u);
    ExpectClosed(channel);
    EXPECT_EQ(WriteFrame(channel, nullptr, 0), S_FALSE);

    for (const wchar_t* name : {static_cast<const wchar_t*>(nullptr), L"", L"a", L"abc"}) {
        if (name) {
            ASSERT_EQ(channel.SetChannelName(name), S_OK);
        }
        EXPECT_EQ(channel.OpenBackingFile(), 123);
        EXPECT_EQ(channel.DeleteBackingFile(), 123);
        EXPECT_EQ(Open(channel), 123);
        EXPECT_EQ(channel.CloseChannel(), S_OK);
        EXPECT_EQ(channel.CloseBackingFile(), S_OK);
        ExpectClosed(channel);
    }
    EXPECT_FALSE(FileExists("abc"));
    EXPECT_EQ(kInvalidNameResult, 123);
}

// A name that the ANSI code page cannot carry whole opens nothing and says
// why; its narrow form, which would name another file and other objects, is
// never opened, emptied or deleted.
TEST_F(FrameChannelTest, ANameTheCodePageLacksNeverTouchesItsLookAlike) {
    const struct {
        const char* what;
        std::wstring name;
    } cases[] = {
        {"characters without a form, which become \"?\"", L"\u6a21\u5757" + Widen(m_path)},
        {"a character with a best-fit look-alike", L"\u0108" + Widen(m_path)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string lookAlike = Narrow(c.name);
        wchar_t back[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, lookAlike.c_str(), -1, back, MAX_PATH);
        if (c.name == back) GTEST_SKIP() << "the ANSI code page " << GetACP() << " carries the name";
        // Another's file at the look-alike path, where such a path can be.
        const std::vector<BYTE> others = {1, 2, 3};
        const bool fileThere = lookAlike.find('?') == std::string::npos;
        if (fileThere) {
            ASSERT_TRUE(WriteWholeFile(lookAlike.c_str(), others));
        }

        CFrameChannel channel;
        ASSERT_EQ(channel.SetChannelName(c.name.c_str()), S_OK);
        ASSERT_EQ(m_writer.SetFrameFormat(m_yuy2.Type()), S_OK);
        EXPECT_EQ(channel.NameRefusal(), kLostCharactersResult);
        EXPECT_EQ(channel.OpenBackingFile(), 123);
        EXPECT_EQ(Open(channel), 123);
        ExpectClosed(channel);
        EXPECT_EQ(channel.DeleteBackingFile(), 123);
        channel.Discard();
        const std::string lookAlikeMapping = "Ox_Map" + lookAlike.substr(0, lookAlike.size() - 4);
        CKernelHandle mapping;
        mapping.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, lookAlikeMapping.c_str()));
        EXPECT_FALSE(mapping.IsOpen()) << "a mapping under the look-alike's name";
        if (fileThere) {
            EXPECT_EQ(FileSizeOf(lookAlike.c_str()), static_cast<LONGLONG>(others.size()))
                << "the look-alike file changed";
            DeleteFileA(lookAlike.c_str());
        }
    }
}

TEST_F(FrameChannelTest, SetChannelNameKeepsItsOwnCopy) {
    CFrameChannel channel;
    wchar_t name[] = L"first.tmp";
    ASSERT_EQ(channel.SetChannelName(name), S_OK);
    // Changing the caller's array after the call shows that the channel does not keep the pointer.
    name[0] = L'X';
    EXPECT_STREQ(channel.ChannelName(), L"first.tmp");
    EXPECT_EQ(channel.SetChannelName(nullptr), E_POINTER);
    EXPECT_STREQ(channel.ChannelName(), L"first.tmp");
    // The argument is the channel's own buffer, so the new copy has to be made before the old one
    // is released.
    ASSERT_EQ(channel.SetChannelName(channel.ChannelName()), S_OK);
    EXPECT_STREQ(channel.ChannelName(), L"first.tmp");
    EXPECT_TRUE(channel.IsChannelName(L"first.tmp"));
    // The whole name counts: a name that is merely the start of the current one does not match.
    EXPECT_FALSE(channel.IsChannelName(L"first.tm"));
    EXPECT_FALSE(channel.IsChannelName(nullptr));

    // The copy of the name, or then its base name, cannot be allocated:
    // nothing changes.
    FailNextNothrowAllocations(1);
    EXPECT_EQ(channel.SetChannelName(L"second.tmp"), E_OUTOFMEMORY);
    EXPECT_STREQ(channel.ChannelName(), L"first.tmp");
    // Lets the first allocation pass and fails the second, so the name is already copied when its
    // base name fails. The channel must then drop that copy, or name and base would no longer
    // belong together.
    FailNextNothrowAllocations(1, 1);
    EXPECT_EQ(channel.SetChannelName(L"second.tmp"), E_OUTOFMEMORY);
    // Disarms the hook, so that no failure is left over for a later allocation.
    FailNextNothrowAllocations(0);
    EXPECT_STREQ(channel.ChannelName(), L"first.tmp");
}

TEST_F(FrameChannelTest, OpenChannelCreatesFileMappingAndViewOnce) {
    CFrameChannel channel;
    NameChannel(channel);
    ASSERT_EQ(m_writer.SetFrameFormat(m_yuy2.Type()), S_OK);
    ASSERT_EQ(Open(channel), S_OK);
    ExpectOpen(channel);
    EXPECT_EQ(FileSizeOf(m_path.c_str()), 896);
    const DWORD attributes = GetFileAttributesA(m_path.c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(MappingExists());

    const HANDLE file = channel.BackingFileHandle();
    const HANDLE mapping = channel.MappingHandle();
    BYTE* const view = channel.View();
    EXPECT_EQ(Open(channel), S_OK);
    EXPECT_EQ(channel.BackingFileHandle(), file);
    EXPECT_EQ(channel.MappingHandle(), mapping);
    EXPECT_EQ(channel.View(), view);

    CGuardedBuffer source(880);
    source.FillPattern(9);
    ASSERT_EQ(WriteFrame(channel, source.Data(), 880), S_OK);
    const FrameHeader expected = {880, 21, 20};
    EXPECT_EQ(std::memcmp(view, &expected, sizeof expected), 0);
    EXPECT_EQ(std::memcmp(view + 12, source.Data(), 880), 0);

    EXPECT_EQ(channel.CloseChannel(), S_OK);
    ExpectClosed(channel);
    EXPECT_EQ(WriteFrame(channel, source.Data(), 880), S_FALSE);
    EXPECT_FALSE(MappingExists());
    EXPECT_TRUE(FileExists(m_path.c_str())) << "the backing file stays on disk";
    EXPECT_EQ(channel.CloseChannel(), S_OK);
}

TEST_F(FrameChannelTest, ReopeningTheFileOfAnOpenChannelKeepsItsMapping) {
    CFrameChannel channel;
    NameChannel(channel);
    ASSERT_EQ(m_writer.SetFrameFormat(m_yuy2.Type()), S_OK);
    ASSERT_EQ(Open(channel), S_OK);
    BYTE* const view = channel.View();
    const HANDLE mapping = channel.MappingHandle();

    EXPECT_EQ(channel.CloseBackingFile(), S_OK);
    EXPECT_FALSE(channel.IsBackingFileOpen());
    EXPECT_EQ(channel.MappingHandle(), mapping);
    EXPECT_EQ(channel.View(), view);

    // The mapped file cannot be emptied; it is opened as it is, and the
    // channel with its view stays as it was.
    EXPECT_EQ(Open(channel), S_OK);
    ExpectOpen(channel);
    EXPECT_EQ(channel.MappingHandle(), mapping);
    EXPECT_EQ(channel.View(), view);
    EXPECT_EQ(FileSizeOf(m_path.c_str()), 896);
}

TEST_F(FrameChannelTest, AConsumerViewKeptAcrossACloseSeesTheNextOpeningsFrames) {
    CFrameChannel channel;
    NameChannel(channel);
    ASSERT_EQ(m_writer.SetFrameFormat(m_yuy2.Type()), S_OK);
    ASSERT_EQ(Open(channel), S_OK);
    CMappedView consumer;
    MapAsConsumer(consumer);
    const BYTE* const region = static_cast<const BYTE*>(consumer.Get());
    CGuardedBuffer source(880);
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle);
        if (cycle > 0) {
            ASSERT_EQ(Open(channel), S_OK);
        }
        source.FillPattern(static_cast<BYTE>(cycle + 1));
        ASSERT_EQ(WriteFrame(channel, source.Data(), 880), S_OK);
        const FrameHeader expected = {880, 21, 20};
        EXPECT_EQ(std::memcmp(region, &expected, sizeof expected), 0);
        EXPECT_EQ(std::memcmp(region + 12, source.Data(), 880), 0);
        EXPECT_EQ(channel.CloseChannel(), S_OK);
    }
    consumer.Reset(nullptr);
    EXPECT_FALSE(MappingExists());
}

TEST_F(FrameChannelTest, OpenChannelEmptiesAFileLeftOnDisk) {
    ASSERT_TRUE(WriteWholeFile(m_path.c_str(), std::vector<BYTE>(10000, 'X')));
    CFrameChannel channel;
    NameChannel(channel);
    ASSERT_EQ(m_writer.SetFrameFormat(m_yuy2.Type()), S_OK);
    ASSERT_EQ(Open(channel), S_OK);
    EXPECT_EQ(FileSizeOf(m_path.c_str()), 896);
    const BYTE* view = channel.View();
    for (size_t i = 0; i < 896; ++i) ASSERT_EQ(view[i], 0) << "offset " << i;
}

TEST_F(FrameChannelTest, DeleteBackingFileDeletesTheFileOfTheCurrentName) {
    CFrameChannel channel;
    NameChannel(channel);
    ASSERT_EQ(channel.OpenBackingFile(), S_OK);
    EXPECT_EQ(channel.DeleteBackingFile(), S_OK) << "closes the open file first";
    EXPECT_FALSE(channel.IsBackingFileOpen());
    EXPECT_FALSE(FileExists(m_path.c_str()));
    // A second deletion reports the missing file, so a caller that does not care has to accept
    // this result.
    EXPECT_EQ(channel.DeleteBackingFile(), HResultFromWin32Code(ERROR_FILE_NOT_FOUND));

    ASSERT_EQ(channel.OpenBackingFile(), S_OK);
    ASSERT_EQ(channel.CloseBackingFile(), S_OK);
    const std::string other = UniqueName("other") + ".tmp";
    // Only the name changes here; the file of the old name was closed before and is still on disk.
    ASSERT_EQ(channel.SetChannelName(Widen(other).c_str()), S_OK);
    EXPECT_EQ(channel.DeleteBackingFile(), HResultFromWin32Code(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(FileExists(m_path.c_str())) << "a file of an earlier name stays";
}

TEST_F(FrameChannelTest, FileThatCannotBeCreatedLeavesTheChannelClosed) {
    CFrameChannel channel;
    ASSERT_EQ(channel.SetChannelName(Widen("missing_folder/" + m_path).c_str()), S_OK);
    const HRESULT pathNotFound = HResultFromWin32Code(ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(pathNotFound, static_cast<HRESULT>(0x80070003));
    EXPECT_EQ(channel.OpenBackingFile(), pathNotFound);
    ExpectClosed(channel);
    EXPECT_EQ(Open(channel), pathNotFound);
    ExpectClosed(channel);
    CKernelHandle mapping;
    mapping.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, ("Ox_Mapmissing_folder/" + m_base).c_str()));
    EXPECT_FALSE(mapping.IsOpen());
}

TEST_F(FrameChannelTest, MappingThatCannotBeCreatedLeavesFileOnly) {
    // An object of another type holding the mapping's name.
    CKernelHandle squatter;
    squatter.Reset(CreateEventA(nullptr, TRUE, FALSE, MappingName().c_str()));
    ASSERT_TRUE(squatter.IsOpen());
    CFrameChannel channel;
    NameChannel(channel);
    EXPECT_EQ(Open(channel), HResultFromWin32Code(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(channel.IsBackingFileOpen());
    EXPECT_EQ(channel.MappingHandle(), nullptr);
    EXPECT_EQ(channel.View(), nullptr);
    EXPECT_EQ(WriteFrame(channel, nullptr, 0), S_FALSE);

    const HANDLE file = channel.BackingFileHandle();
    EXPECT_EQ(Open(channel), HResultFromWin32Code(ERROR_INVALID_HANDLE));
    EXPECT_EQ(channel.BackingFileHandle(), file) << "the open file is not created anew";

    squatter.Close();
    ASSERT_EQ(Open(channel), S_OK);
    EXPECT_EQ(channel.BackingFileHandle(), file);
    ExpectOpen(channel);
}

TEST_F(FrameChannelTest, ViewThatCannotBeMappedLeavesNeitherMappingNorGrownFile) {
    CTestVideoType largest(16, 21, 20);
    largest.type.bFixedSizeSamples = TRUE;
    largest.type.lSampleSize = kMaxRegionSize - kRegionSizeMargin;
    CFrameChannel channel;
    NameChannel(channel);
    ASSERT_EQ(m_writer.SetFrameFormat(largest.Type()), S_OK);
    {
        CMapViewFailure failure;
        ASSERT_TRUE(failure.Active());
        EXPECT_EQ(Open(channel), HResultFromWin32Code(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_TRUE(channel.IsBackingFileOpen());
        EXPECT_EQ(channel.MappingHandle(), nullptr) << "a mapping without view is not kept";
        EXPECT_EQ(channel.View(), nullptr);
        HandView(channel);
        EXPECT_FALSE(m_writer.CanWrite());
        EXPECT_EQ(WriteFrame(channel, nullptr, 0), S_FALSE);
        EXPECT_FALSE(MappingExists());
        EXPECT_EQ(FileSizeOf(m_path.c_str()), 0) << "the file grown by the mapping is emptied again";
        // Every opening tries again.
        EXPECT_EQ(Open(channel), HResultFromWin32Code(ERROR_NOT_ENOUGH_MEMORY));
    }
    ASSERT_EQ(m_writer.SetFrameFormat(m_yuy2.Type()), S_OK);
    ASSERT_EQ(Open(channel), S_OK);
    ExpectOpen(channel);
    EXPECT_EQ(FileSizeOf(m_path.c_str()), 896);
}

TEST_F(FrameChannelTest, ARegionSmallerThanThePictureBoundsTheRows) {
    // The fixed sample sizes give regions of 116 and 2016 bytes, each mapped
    // as a whole page; only rows that end inside the region are laid.
    const struct {
        ULONG sampleSize;
        LONG rows;
    } cases[] = {{100, 0}, {2000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sampleSize);
        CTestVideoType type(16, 640, 480);
        type.type.bFixedSizeSamples = TRUE;
        type.type.lSampleSize = c.sampleSize;
        CFrameChannel channel;
        NameChannel(channel);
        ASSERT_EQ(m_writer.SetFrameFormat(type.Type()), S_OK);
        ASSERT_EQ(Open(channel), S_OK);
        ASSERT_GE(channel.ViewSize(), 0u);
        std::memset(channel.View(), 0xCD, c.sampleSize + 16);
        CGuardedBuffer source(1280 * 480);
        source.FillPattern(5);
        ASSERT_EQ(WriteFrame(channel, source.Data(), 1280 * 480), S_OK);
        const FrameHeader expected = {1280 * 480, 640, c.rows};
        EXPECT_EQ(std::memcmp(channel.View(), &expected, sizeof expected), 0);
        EXPECT_EQ(std::memcmp(channel.View() + 12, source.Data(), 1280 * c.rows), 0);
        EXPECT_EQ(channel.View()[12 + 1280 * c.rows], 0xCD) << "nothing after the rows the header claims";
        EXPECT_EQ(channel.CloseChannel(), S_OK);
        EXPECT_EQ(channel.DeleteBackingFile(), S_OK);
    }
}

TEST_F(FrameChannelTest, ExistingMappingOfTheNameNotOverTheFileIsRefused) {
    // A section of the name that lives over another file (here the paging
    // file) is no section of this file, which holds nothing of it.
    CKernelHandle existing;
    existing.Reset(
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1 << 20, MappingName().c_str()));
    ASSERT_TRUE(existing.IsOpen());
    CFrameChannel channel;
    NameChannel(channel);
    ASSERT_EQ(m_writer.SetFrameFormat(m_yuy2.Type()), S_OK);
    EXPECT_EQ(Open(channel), kMappingTakenResult);
    EXPECT_EQ(channel.MappingHandle(), nullptr);
    EXPECT_EQ(channel.View(), nullptr);
    EXPECT_FALSE(channel.HoldsClaim());
    EXPECT_EQ(WriteFrame(channel, nullptr, 0), S_FALSE);
    existing.Close();
    ASSERT_EQ(Open(channel), S_OK);
    ExpectOpen(channel);
}

// A view of the backing file keeps it from being emptied, and a section of
// the mapping name lives already: the consumer's own, or one that another
// process made over other pages. Only a section over the file is taken.
TEST_F(FrameChannelTest, AnUnemptiedFileGetsOnlyASectionOfTheNameThatLiesOverIt) {
    enum Squat { kNone, kPagingFile, kOtherFile };
    const struct {
        const char* what;
        Squat squat;
        HRESULT opened;
    } cases[] = {
        {"the consumer keeps its mapping handle and view", kNone, S_OK},
        {"a paging-file section of the name", kPagingFile, kMappingTakenResult},
        {"a section of the name over another file", kOtherFile, kMappingTakenResult},
    };
    const DWORD kSquatSize = 64 * 1024;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file as an earlier run left it, every byte known.
        std::vector<BYTE> earlier(896);
        for (size_t i = 0; i < earlier.size(); ++i) earlier[i] = static_cast<BYTE>(i * 31 + 7);
        CFileHandle file;
        CKernelHandle kept;
        CMappedView keptView;
        KeepFileMapped(earlier, c.squat == kNone ? MappingName().c_str() : nullptr, file, kept, keptView);
        if (HasFatalFailure()) return;
        const BYTE* const region = static_cast<const BYTE*>(keptView.Get());

        const std::string otherPath = UniqueName("squat") + ".tmp";
        CFileHandle otherFile;
        CKernelHandle squat;
        CMappedView squatView;
        if (c.squat != kNone) {
            if (c.squat == kOtherFile) {
                ASSERT_TRUE(WriteWholeFile(otherPath.c_str(), std::vector<BYTE>(kSquatSize, 0)));
                otherFile.Reset(CreateFileA(otherPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
                ASSERT_TRUE(otherFile.IsOpen());
            }
            const HANDLE backing = c.squat == kOtherFile ? otherFile.Get() : INVALID_HANDLE_VALUE;
            squat.Reset(CreateFileMappingA(backing, nullptr, PAGE_READWRITE, 0, kSquatSize, MappingName().c_str()));
            const DWORD made = GetLastError();
            ASSERT_TRUE(squat.IsOpen());
            ASSERT_NE(made, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
            squatView.Reset(MapViewOfFile(squat.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
            ASSERT_NE(squatView.Get(), nullptr);
            std::memset(squatView.Get(), 0x5A, kSquatSize);
        }

        CFrameChannel channel;
        NameChannel(channel);
        ASSERT_EQ(m_writer.SetFrameFormat(m_yuy2.Type()), S_OK);
        EXPECT_EQ(Open(channel), c.opened);
        EXPECT_EQ(std::memcmp(region, earlier.data(), earlier.size()), 0) << "the file's bytes are as they were";
        CGuardedBuffer source(880);
        source.FillPattern(3);
        if (c.squat != kNone) {
            EXPECT_EQ(channel.View(), nullptr);
            EXPECT_FALSE(channel.HoldsClaim());
            EXPECT_EQ(WriteFrame(channel, source.Data(), 880), S_FALSE);
            const BYTE* const squatted = static_cast<const BYTE*>(squatView.Get());
            for (DWORD i = 0; i < kSquatSize; ++i) ASSERT_EQ(squatted[i], 0x5A) << "offset " << i;
            // Once the other section has gone, the file gets a section of its own.
            squatView.Reset(nullptr);
            squat.Close();
            ASSERT_EQ(Open(channel), S_OK);
        }
        ExpectOpen(channel);
        ASSERT_EQ(WriteFrame(channel, source.Data(), 880), S_OK);
        const FrameHeader expected = {880, 21, 20};
        EXPECT_EQ(std::memcmp(region, &expected, sizeof expected), 0) << "the kept view sees the frame";
        EXPECT_EQ(std::memcmp(region + 12, source.Data(), 880), 0);
        EXPECT_EQ(channel.CloseChannel(), S_OK);
        keptView.Reset(nullptr);
        kept.Close();
        file.Close();
        EXPECT_EQ(channel.DeleteBackingFile(), S_OK);
        otherFile.Close();
        if (c.squat == kOtherFile) {
            EXPECT_TRUE(DeleteFileA(otherPath.c_str()));
        }
    }
}

// Pages of a reserved section fault when touched: only its committed pages
// count, and here there are none.
TEST_F(FrameChannelTest, AReservedSectionOfTheNameIsRefused) {
    CFileHandle file;
    CKernelHandle kept;
    CMappedView keptView;
    KeepFileMapped(std::vector<BYTE>(896, 0), nullptr, file, kept, keptView);
    if (HasFatalFailure()) return;
    CFrameChannel channel;
    NameChannel(channel);
    ASSERT_EQ(m_writer.SetFrameFormat(m_yuy2.Type()), S_OK);
    CKernelHandle reserved;
    reserved.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_RESERVE, 0, 1 << 20,
                                      MappingName().c_str()));
    ASSERT_TRUE(reserved.IsOpen());
    EXPECT_EQ(Open(channel), kRegionTooSmallResult);
    EXPECT_EQ(channel.View(), nullptr);
    EXPECT_FALSE(channel.HoldsClaim());
    EXPECT_EQ(WriteFrame(channel, nullptr, 0), S_FALSE);
}

TEST_F(FrameChannelTest, OneChannelPerBaseNameWhileOpen) {
    CFrameChannel first;
    NameChannel(first);
    ASSERT_EQ(m_writer.SetFrameFormat(m_yuy2.Type()), S_OK);
    ASSERT_EQ(Open(first), S_OK);
    EXPECT_TRUE(first.HoldsClaim());

    // The same name, and another name with the same base name.
    const std::string otherPath = m_base + ".dat";
    for (const std::string& path : {m_path, otherPath}) {
        SCOPED_TRACE(path);
        CFrameChannel second;
        ASSERT_EQ(second.SetChannelName(Widen(path).c_str()), S_OK);
        ASSERT_EQ(m_writer.SetFrameFormat(m_yuy2.Type()), S_OK);
        EXPECT_EQ(Open(second), kChannelBusyResult);
        EXPECT_FALSE(second.HoldsClaim());
        EXPECT_FALSE(second.IsBackingFileOpen()) << "no file of the name is touched";
        EXPECT_FALSE(FileExists(otherPath.c_str()));
        bool renamed = true;
        EXPECT_EQ(second.Rename(Widen(path).c_str(), false, &renamed), kChannelBusyResult);
        EXPECT_FALSE(renamed);
    }
    EXPECT_EQ(FileSizeOf(m_path.c_str()), 896) << "the holder's file is untouched";

    // An open channel renamed to the held name stays open under its own.
    const std::string ownPath = UniqueName("own") + ".tmp";
    CFrameChannel third;
    ASSERT_EQ(third.SetChannelName(Widen(ownPath).c_str()), S_OK);
    ASSERT_EQ(m_writer.SetFrameFormat(m_yuy2.Type()), S_OK);
    ASSERT_EQ(Open(third), S_OK);
    bool renamed = true;
    EXPECT_EQ(third.Rename(Widen(m_path).c_str(), true, &renamed), kChannelBusyResult);
    EXPECT_FALSE(renamed);
    EXPECT_STREQ(third.ChannelName(), Widen(ownPath).c_str());
    EXPECT_TRUE(third.HoldsClaim());
    ExpectOpen(third);
    third.Discard();

    ASSERT_EQ(first.CloseChannel(), S_OK);
    EXPECT_FALSE(first.HoldsClaim());

    CFrameChannel second;
    ASSERT_EQ(second.SetChannelName(Widen(otherPath).c_str()), S_OK);
    ASSERT_EQ(m_writer.SetFrameFormat(m_yuy2.Type()), S_OK);
    EXPECT_EQ(Open(second), S_OK) << "the claim went with the close";
    EXPECT_EQ(Open(first), kChannelBusyResult);
    second.Discard();
    EXPECT_FALSE(FileExists(otherPath.c_str()));
}

// A channel that will not open again only tests whether the name is held:
// another sink that opens meanwhile is never refused for it.
TEST_F(FrameChannelTest, AStoppedRenameClaimsNothing) {
    const std::string claimName = "Ox_Sink" + m_base;
    volatile LONG stop = 0;
    volatile LONG seen = 0;
    struct CWatch {
        const std::string* name;
        volatile LONG* stop;
        volatile LONG* seen;
        static DWORD WINAPI Run(void* self) {
            const CWatch& watch = *static_cast<const CWatch*>(self);
            while (*watch.stop == 0) {
                CKernelHandle mutex;
                mutex.Reset(OpenMutexA(SYNCHRONIZE, FALSE, watch.name->c_str()));
                if (mutex.IsOpen()) InterlockedIncrement(watch.seen);
            }
            return 0;
        }
    } watch = {&claimName, &stop, &seen};
    CKernelHandle watcher;
    watcher.Reset(CreateThread(nullptr, 0, &CWatch::Run, &watch, 0, nullptr));
    ASSERT_TRUE(watcher.IsOpen());
    CFrameChannel channel;
    const std::string other = m_base + ".dat";
    for (int round = 0; round < 200; ++round) {
        bool renamed = false;
        const std::string& path = round % 2 ? other : m_path;
        EXPECT_EQ(channel.Rename(Widen(path).c_str(), false, &renamed), S_OK);
        EXPECT_TRUE(renamed);
        EXPECT_FALSE(channel.HoldsClaim());
    }
    InterlockedExchange(&stop, 1);
    WaitForSingleObject(watcher.Get(), INFINITE);
    EXPECT_EQ(seen, 0) << "the claim was seen while stopped renames ran";
    channel.Discard();
}

TEST_F(FrameChannelTest, AKeptSectionServesAFormatItHoldsAndRefusesALargerOne) {
    CFrameChannel channel;
    NameChannel(channel);
    CTestVideoType small(16, 32, 24);  // region 1552
    CTestVideoType smaller(16, 20, 20);  // region 816
    CTestVideoType large(16, 64, 48);  // region 6160
    ASSERT_EQ(m_writer.SetFrameFormat(small.Type()), S_OK);
    ASSERT_EQ(Open(channel), S_OK);
    CMappedView consumer;
    MapAsConsumer(consumer);
    ASSERT_EQ(channel.CloseChannel(), S_OK);

    // A format no larger: the kept section, bounded by the region, not the
    // section or its pages.
    ASSERT_EQ(m_writer.SetFrameFormat(smaller.Type()), S_OK);
    ASSERT_EQ(Open(channel), S_OK);
    EXPECT_EQ(channel.ViewSize(), 816u);
    ASSERT_EQ(channel.CloseChannel(), S_OK);

    // A larger one: refused before any view keeps the small section alive.
    ASSERT_EQ(m_writer.SetFrameFormat(large.Type()), S_OK);
    EXPECT_EQ(Open(channel), kRegionTooSmallResult);
    EXPECT_EQ(channel.MappingHandle(), nullptr);
    EXPECT_EQ(channel.View(), nullptr);
    EXPECT_FALSE(channel.HoldsClaim());
    EXPECT_EQ(FileSizeOf(m_path.c_str()), 1552) << "the kept section's file is not grown";
    EXPECT_EQ(Open(channel), kRegionTooSmallResult) << "every opening tries again";

    consumer.Reset(nullptr);
    EXPECT_FALSE(MappingExists()) << "nothing of the sink keeps the small section";
    ASSERT_EQ(Open(channel), S_OK);
    ExpectOpen(channel);
    EXPECT_EQ(channel.ViewSize(), 6160u);
    EXPECT_EQ(FileSizeOf(m_path.c_str()), 6160);
}

TEST_F(FrameChannelTest, AnsiPathMustFitMaxPathWithItsTerminator) {
    // Forward slashes: a valid path, and valid in kernel object names.
    std::string folder = Narrow(m_folder.Path()) + "\\" + UniqueName("sub");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    for (char& c : folder)
        if (c == '\\') c = '/';
    // The narrow kernel object functions take names of at most MAX_PATH
    // characters, so "Ox_Start" + base name stops fitting before the path
    // does: such a name is no usable name at all.
    const struct {
        size_t length;
        HRESULT file;
        HRESULT channel;
    } cases[] = {{256, S_OK, S_OK}, {257, 123, 123}, {259, 123, 123}, {260, 123, 123}, {261, 123, 123}};
    for (const auto& c : cases) {
        const std::string prefix = folder + "/";
        const std::string path = prefix + std::string(c.length - prefix.size() - 4, 'n') + ".tmp";
        ASSERT_EQ(path.size(), c.length);
        CFrameChannel channel;
        ASSERT_EQ(channel.SetChannelName(Widen(path).c_str()), S_OK);
        EXPECT_EQ(channel.OpenBackingFile(), c.file) << c.length;
        EXPECT_EQ(Open(channel), c.channel) << c.length;
        EXPECT_EQ(channel.IsBackingFileOpen(), c.file == S_OK) << c.length;
        EXPECT_EQ(channel.View() != nullptr, c.channel == S_OK) << c.length;
        if (c.channel == S_OK) {
            CKernelHandle mapping;
            mapping.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, ("Ox_Map" + path.substr(0, c.length - 4)).c_str()));
            EXPECT_TRUE(mapping.IsOpen());
        }
        EXPECT_EQ(channel.CloseChannel(), S_OK);
        EXPECT_EQ(FileExists(path.c_str()), c.file == S_OK) << c.length;
        EXPECT_EQ(channel.DeleteBackingFile(), c.file) << c.length;
        EXPECT_FALSE(FileExists(path.c_str())) << c.length;
    }
}

TEST_F(FrameChannelTest, DestructionReleasesEverythingButTheFile) {
    {
        CFrameChannel channel;
        NameChannel(channel);
        ASSERT_EQ(m_writer.SetFrameFormat(m_yuy2.Type()), S_OK);
        ASSERT_EQ(Open(channel), S_OK);
    }
    EXPECT_FALSE(MappingExists());
    EXPECT_TRUE(FileExists(m_path.c_str()));
    // Truncating fails while any view of the file is mapped.
    CFileHandle file;
    file.Reset(CreateFileA(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_TRUE(file.IsOpen());
}

TEST_F(FrameChannelTest, RepeatedOpenAndCloseLeakNoHandles) {
    const auto cycle = [&] {
        CFrameChannel channel;
        NameChannel(channel);
        m_writer.SetFrameFormat(m_yuy2.Type());
        {
            CMapViewFailure failure;
            Open(channel);  // no view
        }
        channel.CloseChannel();
        Open(channel);
        Open(channel);
        channel.CloseBackingFile();
        Open(channel);  // the mapped file opened as it is
        channel.CloseChannel();
        CKernelHandle squatter;
        squatter.Reset(CreateEventA(nullptr, TRUE, FALSE, MappingName().c_str()));
        Open(channel);  // file only
        channel.CloseChannel();
        squatter.Close();
        Open(channel);
        channel.CloseChannel();
        channel.DeleteBackingFile();
        Open(channel);  // left open for the destructor
    };
    long leaked = 0;
    if (!CountLeakedHandles(cycle, &leaked)) GTEST_SKIP() << "the runtime does not report handle counts";
    EXPECT_EQ(leaked, 0);
}

}  // namespace
