#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ansistring.h"
#include "failingnew.h"
#include "guardedbuffer.h"
#include "scopedbstr.h"

namespace {

// Goes by Length instead of the terminator, so a NUL inside the text would show up in a
// comparison. Data must not be null here.
std::string Text(const CAnsiString& s) { return std::string(s.Data(), static_cast<size_t>(s.Length())); }

TEST(AnsiString, ConstructionCopiesTextOrStaysWithoutStorage) {
    const CAnsiString none;
    EXPECT_EQ(none.Length(), 0);
    EXPECT_EQ(none.Data(), nullptr);
    const CAnsiString fromNull(nullptr);
    EXPECT_EQ(fromNull.Data(), nullptr);

    const char source[] = "Ox_Map";
    const CAnsiString text(source);
    EXPECT_NE(text.Data(), source);
    EXPECT_STREQ(text.Data(), "Ox_Map");
    EXPECT_EQ(text.Length(), 6);

    const CAnsiString copy(text);
    EXPECT_NE(copy.Data(), text.Data());
    EXPECT_STREQ(copy.Data(), "Ox_Map");

    // A copy is an append to an empty string, so an empty source gives no storage.
    const CAnsiString emptyText("");
    ASSERT_NE(emptyText.Data(), nullptr);
    EXPECT_EQ(CAnsiString(emptyText).Data(), nullptr);
}

TEST(AnsiString, CharAtCountsNegativeIndexesFromTheEndAndClamps) {
    const CAnsiString text("abcd");
    const struct {
        LONG index;
        // With 4 characters, -1 is index 3 and -4 is index 0; anything beyond either end gives the
        // nearest character. LONG_MIN has no positive counterpart, so it would expose code that
        // simply negates the index.
        char expected;
    } cases[] = {{0, 'a'}, {3, 'd'}, {4, 'd'}, {100, 'd'}, {-1, 'd'}, {-4, 'a'}, {-5, 'a'}, {LONG_MIN, 'a'}};
    for (const auto& c : cases) EXPECT_EQ(text.CharAt(c.index), c.expected) << c.index;
    // Without storage there is no character to clamp to, so the result is NUL.
    EXPECT_EQ(CAnsiString().CharAt(0), '\0');
    EXPECT_EQ(CAnsiString().CharAt(-1), '\0');
}

TEST(AnsiString, ResizeKeepsPrefixTerminatesAndCutsFromTheEnd) {
    CAnsiString text("cam1.tmp");
    const char* before = text.Data();
    text.Resize(8);
    EXPECT_EQ(text.Data(), before) << "same length: nothing happens";

    // A negative argument is the number of characters to cut: 8 - 4 leaves 4.
    text.Resize(-4);
    EXPECT_EQ(text.Length(), 4);
    EXPECT_STREQ(text.Data(), "cam1");

    text.Resize(7);
    ASSERT_EQ(text.Length(), 7);
    // The 8 bytes are 4 of text, 3 grown ones and the terminator at index 7.
    EXPECT_EQ(std::memcmp(text.Data(), "cam1\0\0\0\0", 8), 0) << "grown part NUL, NUL at the end";

    // Cutting exactly the whole length keeps the storage, in contrast to the longer cut below.
    text.Resize(-7);
    EXPECT_EQ(text.Length(), 0);
    ASSERT_NE(text.Data(), nullptr);
    EXPECT_STREQ(text.Data(), "");

    CAnsiString shortText("abc");
    shortText.Resize(-4);
    EXPECT_EQ(shortText.Length(), 0);
    EXPECT_EQ(shortText.Data(), nullptr) << "a cut longer than the string leaves no storage";
}

TEST(AnsiString, AppendJoinsTextsAndToleratesItself) {
    CAnsiString text("Ox_Start");
    text.Append("cam1");
    EXPECT_STREQ(text.Data(), "Ox_Startcam1");
    EXPECT_EQ(text.Length(), 12);

    const char* before = text.Data();
    text.Append("");
    text.Append(static_cast<const char*>(nullptr));
    text.Append(CAnsiString());
    EXPECT_EQ(text.Data(), before) << "empty appends change nothing";

    // The source is the string's own buffer, so it must stay readable until its text has been
    // copied.
    text.Append(text);
    EXPECT_STREQ(text.Data(), "Ox_Startcam1Ox_Startcam1");
    CAnsiString inner("abc");
    // Here the source "bc" starts inside the buffer, so a check for the same start address would
    // not be enough.
    inner.Append(inner.Data() + 1);
    EXPECT_STREQ(inner.Data(), "abcbc");

    CAnsiString fromEmpty;
    fromEmpty.Append(CAnsiString("xy"));
    EXPECT_STREQ(fromEmpty.Data(), "xy");
}

TEST(AnsiString, FailedAllocationLeavesNoStorage) {
    CAnsiString resized("abc");
    // Armed after the string is built, so that the failure hits the allocation in Resize and not
    // the one for "abc".
    FailNextNothrowAllocations(1);
    resized.Resize(10);
    // The old text is given up as well: after a failure a caller finds an empty string, not "abc".
    EXPECT_EQ(resized.Data(), nullptr);
    EXPECT_EQ(resized.Length(), 0);

    CAnsiString appended("abc");
    FailNextNothrowAllocations(1);
    appended.Append("def");
    EXPECT_EQ(appended.Data(), nullptr);
    EXPECT_EQ(appended.Length(), 0);

    FailNextNothrowAllocations(1);
    const CAnsiString constructed("abc");
    EXPECT_EQ(constructed.Data(), nullptr);
    EXPECT_EQ(constructed.Length(), 0);
}

TEST(AnsiString, AssignBstrHoldsAnsiFormOfEveryUnit) {
    struct Case {
        const wchar_t* text;
        const char* expected;
        LONG length;
    };
    const Case cases[] = {
        {L"cam1.tmp", "cam1.tmp", 8},
        {L"", "", 0},
        // Not in the ANSI code page of the tests: the system's replacement byte.
        {L"a\x4E00z", "a?z", 3},
    };
    for (const Case& c : cases) {
        const CScopedBstr bstr(c.text);
        CAnsiString text("previous content");
        text.AssignBstr(bstr.Get());
        EXPECT_EQ(text.Length(), c.length) << c.expected;
        ASSERT_NE(text.Data(), nullptr);
        if (GetACP() == 1252) {
            EXPECT_EQ(Text(text), c.expected);
        }
        EXPECT_EQ(text.Data()[c.length], '\0');
    }

    CAnsiString fromNull("x");
    fromNull.AssignBstr(nullptr);
    EXPECT_EQ(fromNull.Length(), 0);
}

// The conversion behind AssignBstr, run with UTF-8 so that the converted form
// is longer (and shorter) than the number of UTF-16 units whatever the test
// machine's ANSI code page.
TEST(AnsiString, ConvertWidePrefixWritesExactlyUnitsBytes) {
    struct Case {
        const wchar_t* text;
        int units;
        const char* expected;  // units bytes
    };
    // In the second case 7 units become 9 bytes in UTF-8, as each U+00E9 takes two, and the last
    // two bytes are dropped. In the last, 6 units become 8 bytes, of which 6 stay.
    const Case cases[] = {
        {L"cam1.tmp", 8, "cam1.tmp"},
        {L"\x00E9t\x00E9.tmp", 7, "\xC3\xA9t\xC3\xA9.t"},       // longer form: its first 7 bytes
        {L"\x4E00\x4E01", 2, "\xE4\xB8"},                     // cut inside a character
        {L"\xD83D\xDE00.tmp", 6, "\xF0\x9F\x98\x80.t"},       // surrogate pair
    };
    for (const Case& c : cases) {
        // Has room for the units and no terminator, which is why the result is compared with
        // memcmp.
        CGuardedBuffer dest(static_cast<size_t>(c.units));
        ASSERT_TRUE(ConvertWidePrefix(CP_UTF8, c.text, c.units, reinterpret_cast<char*>(dest.Data())));
        EXPECT_EQ(std::memcmp(dest.Data(), c.expected, static_cast<size_t>(c.units)), 0) << c.expected;
    }
    // A form shorter than the units (an unpaired surrogate in a single-byte
    // code page becomes one byte) is padded with NUL.
    CGuardedBuffer dest(4);
    // The fill makes bytes that the conversion left untouched recognizable.
    std::memset(dest.Data(), 'x', 4);
    ASSERT_TRUE(ConvertWidePrefix(1252, L"ab\xD800\xDC00", 4, reinterpret_cast<char*>(dest.Data())));
    EXPECT_EQ(std::memcmp(dest.Data(), "ab", 2), 0);
    // Accepts a replacement byte as well as NUL padding; what counts is that the byte was written.
    EXPECT_NE(dest.Data()[2], 'x');
    EXPECT_NE(dest.Data()[3], 'x');
}

// The form a name takes in a code page, only where it carries every
// character: a character without a form, one with a best-fit look-alike and
// an unpaired surrogate are all lost, whatever the code page.
TEST(AnsiString, ConvertExactFormGivesOnlyFormsThatCarryEveryCharacter) {
    const std::wstring longName = std::wstring(300, L'n') + L".tmp";
    const std::string longForm = std::string(300, 'n') + ".tmp";
    struct Case {
        const char* what;
        UINT codePage;
        std::wstring text;
        HRESULT expected;
        std::string form;  // with S_OK
    };
    const Case cases[] = {
        {"a character of the code page", 1252, L"Jos\u00e9.tmp", S_OK, "Jos\xE9.tmp"},
        {"no form: it would be \"?\"", 1252, L"C:/\u6a21\u5757/cam1.tmp", kLostCharactersResult, ""},
        {"a best-fit look-alike", 1252, L"\u0108am1.tmp", kLostCharactersResult, ""},
        {"an unpaired surrogate", 1252, L"cam\xD800.tmp", kLostCharactersResult, ""},
        {"every character in UTF-8", CP_UTF8, L"\u6a21\u5757.tmp", S_OK, "\xE6\xA8\xA1\xE5\x9D\x97.tmp"},
        {"an unpaired surrogate in UTF-8", CP_UTF8, L"cam\xD800.tmp", kLostCharactersResult, ""},
        {"longer than MAX_PATH", 1252, longName, S_OK, longForm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ConvertExactForm(c.codePage, c.text.c_str(), nullptr, 0), c.expected);
        if (c.expected != S_OK) continue;
        // Into exactly its size, and not a byte less.
        const int bytes = static_cast<int>(c.form.size()) + 1;
        CGuardedBuffer dest(static_cast<size_t>(bytes));
        char* const form = reinterpret_cast<char*>(dest.Data());
        ASSERT_EQ(ConvertExactForm(c.codePage, c.text.c_str(), form, bytes), S_OK);
        EXPECT_EQ(std::string(form), c.form);
        CGuardedBuffer shorter(static_cast<size_t>(bytes - 1));
        EXPECT_EQ(ConvertExactForm(c.codePage, c.text.c_str(), reinterpret_cast<char*>(shorter.Data()), bytes - 1),
                  HResultFromWin32Code(ERROR_INSUFFICIENT_BUFFER));
    }
}

}  // namespace
