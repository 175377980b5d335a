#include <gtest/gtest.h>

#include <string>

#include "channelnames.h"

namespace {

TEST(ChannelNames, BaseNameIsTheNameLessItsLastFourCharacters) {
    struct Case {
        const wchar_t* name;
        const char* base;
    };
    const Case cases[] = {
        {L"cam1.tmp", "cam1"},
        {L"abcd", ""},
        {L"dir/cam1.tmp", "dir/cam1"},
        {L"C:/temp/x.b\\n", "C:/temp/x"},  // a backslash in the cut is no part of any object name
    };
    for (const Case& c : cases) {
        CAnsiString base;
        ASSERT_EQ(ChannelBaseName(c.name, &base), S_OK) << c.base;
        ASSERT_NE(base.Data(), nullptr) << c.base;
        EXPECT_STREQ(base.Data(), c.base);
        EXPECT_EQ(base.Length(), static_cast<LONG>(strlen(c.base)));
    }
}

// Names the kernel objects cannot take: too short for a base name, one with
// a backslash, which the object namespace takes for a separator, and one
// with characters that the ANSI code page of the tests (1252) lacks, before
// the cut or in it, which would name look-alike objects and files.
TEST(ChannelNames, UnusableNamesHaveNoBaseAndGive123) {
    for (const wchar_t* name : {static_cast<const wchar_t*>(nullptr), L"", L"a", L"abc", L"C:\\tmp\\cam1.tmp",
                                L"\\cam1.tmp", L"cam\\.tmp", L"C:/\u6a21\u5757/cam1.tmp", L"\u0108am1.tmp",
                                L"cam1.\u6a21mp", L"cam\xD800.tmp"}) {
        CAnsiString base("left");
        EXPECT_EQ(ChannelBaseName(name, &base), 123);
        EXPECT_EQ(base.Data(), nullptr);
    }
    CAnsiString base;
    EXPECT_EQ(ChannelBaseName(L"abcd", &base), S_OK);
    EXPECT_NE(base.Data(), nullptr);
}

TEST(ChannelNames, ObjectNamesArePrefixAndBaseWithoutSeparator) {
    EXPECT_STREQ(MakeStartEventName("cam1").Data(), "Ox_Startcam1");
    EXPECT_STREQ(MakeReadyEventName("cam1").Data(), "Ox_Readycam1");
    EXPECT_STREQ(MakeMappingName("cam1").Data(), "Ox_Mapcam1");
    // A four-character channel name names the objects by their prefixes alone.
    CAnsiString empty;
    ASSERT_EQ(ChannelBaseName(L"abcd", &empty), S_OK);
    EXPECT_STREQ(MakeStartEventName(empty.Data()).Data(), "Ox_Start");
    EXPECT_STREQ(MakeReadyEventName(empty.Data()).Data(), "Ox_Ready");
    EXPECT_STREQ(MakeMappingName(nullptr).Data(), "Ox_Map");
}

TEST(ChannelNames, LongNamesKeepEveryCharacterBeforeTheCut) {
    // The longest base name whose "Ox_Start" name fits MAX_PATH characters.
    const std::wstring name = std::wstring(252, L'n') + L".tmp";
    CAnsiString base;
    ASSERT_EQ(ChannelBaseName(name.c_str(), &base), S_OK);
    const CAnsiString mapping = MakeMappingName(base.Data());
    EXPECT_EQ(std::string(mapping.Data()), "Ox_Map" + std::string(252, 'n'));
    const std::wstring longer = std::wstring(253, L'n') + L".tmp";
    EXPECT_EQ(ChannelBaseName(longer.c_str(), &base), 123) << "one more byte and no object name fits";
}

}  // namespace
