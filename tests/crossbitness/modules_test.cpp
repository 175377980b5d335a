// The two modules are one filter built twice: the same version block, with
// "OLESelfRegister", in both, read the way installers read it.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "peerprograms.h"

namespace {

std::vector<BYTE> VersionBlock(const std::wstring& path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    std::vector<BYTE> block(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) block.clear();
    return block;
}

std::wstring StringEntry(std::vector<BYTE>& block, const wchar_t* name) {
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    void* pValue = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query.c_str(), &pValue, &length) || !pValue) return L"(none)";
    return static_cast<const wchar_t*>(pValue);
}

TEST(CrossBitnessModules, BothCarryTheSameVersionBlock) {
    const std::string problems = CheckBinaries();
    ASSERT_TRUE(problems.empty()) << problems;
    std::vector<BYTE> x86 = VersionBlock(Bits32().module);
    std::vector<BYTE> x64 = VersionBlock(Bits64().module);
    ASSERT_FALSE(x86.empty()) << "no version block in the 32-bit module";
    ASSERT_FALSE(x64.empty()) << "no version block in the 64-bit module";
    for (const wchar_t* name : {L"OLESelfRegister", L"ActiveMovie", L"FileVersion", L"ProductVersion",
                                L"OriginalFilename", L"FileDescription", L"ProductName"}) {
        EXPECT_EQ(StringEntry(x86, name), StringEntry(x64, name)) << testing::PrintToString(std::wstring(name));
    }
    EXPECT_EQ(StringEntry(x64, L"OLESelfRegister"), L"AM20");
    // Every other byte of the block too: the fixed part, the string table and
    // the translation.
    EXPECT_TRUE(x86 == x64);
}

}  // namespace
