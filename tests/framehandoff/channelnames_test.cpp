/*
 * Pins the plain text rule that links a channel to its kernel objects. ChannelBaseName cuts four
 * characters off the wide name and gives narrow text, whose characters then go to the three makers
 * that put a fixed prefix in front. Producer and consumer meet only through these strings, so a
 * changed character would part them.
 */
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
        {L"C:\\temp\\x.bin", "C:\\temp\\x"},
    };
    for (const Case& c : cases) {
        const CAnsiString base = ChannelBaseName(c.name);
        ASSERT_NE(base.Data(), nullptr) << c.base;
        EXPECT_STREQ(base.Data(), c.base);
        EXPECT_EQ(base.Length(), static_cast<LONG>(strlen(c.base)));
    }
}

// A null base means the name is unusable, while L"abcd" has a valid base of length 0.
TEST(ChannelNames, NamesShorterThanFourCharactersHaveNoBase) {
    for (const wchar_t* name : {static_cast<const wchar_t*>(nullptr), L"", L"a", L"abc"}) {
        EXPECT_EQ(ChannelBaseName(name).Data(), nullptr);
    }
    EXPECT_NE(ChannelBaseName(L"abcd").Data(), nullptr);
}

TEST(ChannelNames, ObjectNamesArePrefixAndBaseWithoutSeparator) {
    EXPECT_STREQ(MakeStartEventName("cam1").Data(), "Ox_Startcam1");
    EXPECT_STREQ(MakeReadyEventName("cam1").Data(), "Ox_Readycam1");
    EXPECT_STREQ(MakeMappingName("cam1").Data(), "Ox_Mapcam1");
    // A four-character channel name names the objects by their prefixes alone.
    const CAnsiString empty = ChannelBaseName(L"abcd");
    EXPECT_STREQ(MakeStartEventName(empty.Data()).Data(), "Ox_Start");
    EXPECT_STREQ(MakeReadyEventName(empty.Data()).Data(), "Ox_Ready");
    EXPECT_STREQ(MakeMappingName(nullptr).Data(), "Ox_Map");
}

TEST(ChannelNames, LongNamesKeepEveryCharacterBeforeTheCut) {
    // The name has 259 characters and the mapping name 6 + 255 = 261, so a fixed buffer of
    // MAX_PATH characters would cut it.
    const std::wstring name = std::wstring(255, L'n') + L".tmp";
    const CAnsiString mapping = MakeMappingName(ChannelBaseName(name.c_str()).Data());
    EXPECT_EQ(std::string(mapping.Data()), "Ox_Map" + std::string(255, 'n'));
}

}  // namespace
