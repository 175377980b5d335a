// The version block of Tavrin.ax, read back the way installers and COM tools
// read it.

#include <windows.h>
#include <gtest/gtest.h>
#include <vector>

#include "modulefile.h"

namespace {

// SetUp copies the whole version block into m_block before each test, and a fatal failure there
// keeps the test body from running. VerQueryValueW hands out pointers into that buffer, so what
// String returns is good only while the fixture lives and m_block is not resized.
class VersionBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring path = ModulePath();
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        ASSERT_NE(size, 0u) << "no version block, error " << GetLastError();
        m_block.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, m_block.data()));
    }

    // The string table entry, or null when there is none.
    const wchar_t* String(const wchar_t* name) {
        // 040904e4 is the translation in hex: language 0x0409, then code page 0x04E4, which is
        // 1252. The block can carry one table per translation, so the query has to name the pair
        // that the translation test checks as numbers.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
        void* pValue = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(m_block.data(), query.c_str(), &pValue, &length) || !pValue) return nullptr;
        return static_cast<const wchar_t*>(pValue);
    }

    std::vector<BYTE> m_block;
};

TEST_F(VersionBlockTest, FixedPart) {
    VS_FIXEDFILEINFO* pInfo = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(m_block.data(), L"\\", reinterpret_cast<void**>(&pInfo), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(pInfo->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(pInfo->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(pInfo->dwFileVersionLS, 0x00040001u);
    EXPECT_EQ(pInfo->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(pInfo->dwProductVersionLS, 0x00040001u);
    EXPECT_EQ(pInfo->dwFileFlagsMask, 0x30003Fu);
    EXPECT_EQ(pInfo->dwFileFlags, static_cast<DWORD>(VS_FF_PRERELEASE | VS_FF_PRIVATEBUILD));
    EXPECT_EQ(pInfo->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(pInfo->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(pInfo->dwFileSubtype, 0u);
}

TEST_F(VersionBlockTest, TranslationIsUsEnglishWindowsLatin1) {
    WORD* pTranslation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(m_block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&pTranslation), &length));
    // The length counts bytes here; one pair of language and code page takes 4, so a second
    // translation would make it 8.
    ASSERT_EQ(length, 2 * sizeof(WORD)) << "exactly one translation";
    EXPECT_EQ(pTranslation[0], 0x0409);
    EXPECT_EQ(pTranslation[1], 1252);
}

TEST_F(VersionBlockTest, StringTable) {
    struct Entry {
        const wchar_t* name;
        const wchar_t* value;
    };
    const Entry fixed[] = {
        {L"ActiveMovie", L"Filter dll"},
        {L"OLESelfRegister", L"AM20"},
        {L"OriginalFilename", L"Tavrin.ax"},
        {L"FileVersion", L"1, 0, 4, 1"},
        {L"ProductVersion", L"1, 0, 4, 1"},
        {L"PrivateBuild", L""},
        {L"SpecialBuild", L""},
    };
    for (const Entry& entry : fixed) {
        const wchar_t* value = String(entry.name);
        ASSERT_NE(value, nullptr) << "missing " << testing::PrintToString(std::wstring(entry.name));
        EXPECT_STREQ(value, entry.value);
    }
    // Texts of our own; they have to be there and say something.
    for (const wchar_t* name : {L"Comments", L"CompanyName", L"FileDescription", L"InternalName",
                                L"LegalCopyright", L"LegalTrademarks", L"ProductName"}) {
        const wchar_t* value = String(name);
        // This has to be a fatal check: wcslen below would read through a null pointer.
        ASSERT_NE(value, nullptr) << "missing " << testing::PrintToString(std::wstring(name));
        EXPECT_GT(wcslen(value), 0u);
    }
}

}  // namespace
