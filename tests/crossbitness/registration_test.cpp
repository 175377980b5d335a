// Both modules registered in one 64-bit prefix, each with the regsvr32 of its
// own bitness: each lands in its own registry view, a program of each bitness
// creates the filter by its CLSID and streams through it, and unregistering
// one bitness leaves the other working.
//
// These tests change the machine-wide registration, so they share a resource
// lock with the other registration tests; they leave both modules registered.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "classkey.h"
#include "childprocess.h"
#include "peerprograms.h"
#include "tavrinclsid.h"
#include "testfolder.h"

namespace {

// Long enough never to fire in a healthy run; it only keeps a broken run from hanging.
const DWORD kProgramTimeoutMs = 90000;

// The registry view that a process of this bitness sees.
REGSAM ViewOf(const CBitness& bits) { return &bits == &Bits32() ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }

// regsvr32 /s of the module's own bitness, as on 64-bit Windows: SysWOW64's
// for the 32-bit module, System32's for the 64-bit one. Its exit code.
DWORD RunRegsvr32(const CBitness& bits, bool unregister) {
    wchar_t folder[MAX_PATH];
    const UINT length = &bits == &Bits32() ? GetSystemWow64DirectoryW(folder, MAX_PATH)
                                           : GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0xFFFFFFFF;
    std::wstring command = L"\"" + std::wstring(folder, length) + L"\\regsvr32.exe\" /s ";
    if (unregister) command += L"/u ";
    command += L"\"" + bits.module + L"\"";
    CChildProcess regsvr32;
    DWORD exitCode = 0xFFFFFFFF;
    if (!regsvr32.Start(command) || !regsvr32.Wait(kProgramTimeoutMs, &exitCode)) return 0xFFFFFFFF;
    return exitCode;
}

void ExpectRegisteredInItsView(const CBitness& bits) {
    const ClassEntries entries = ReadClassEntries(kTavrinClsid, ViewOf(bits));
    ASSERT_TRUE(entries.exists) << "no class key in the " << bits.name << " view";
    EXPECT_EQ(entries.name, L"Tavrin");
    EXPECT_EQ(lstrcmpiW(entries.serverPath.c_str(), bits.module.c_str()), 0)
        << "the " << bits.name << " view names " << Narrow(entries.serverPath);
    EXPECT_EQ(entries.threadingModel, L"Both");
}

class CrossBitnessRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string problems = CheckBinaries();
        ASSERT_TRUE(problems.empty()) << problems;
        ASSERT_TRUE(m_folder.Valid());
        RegisterBoth();
    }
    void TearDown() override { RegisterBoth(); }

    void RegisterBoth() {
        for (const CBitness* bits : {&Bits32(), &Bits64()}) {
            ASSERT_EQ(RunRegsvr32(*bits, false), 0u) << "regsvr32 of the " << bits->name << " module";
        }
    }

    // A program of this bitness creates the filter by its CLSID and streams
    // two frames through it.
    CPeerResult StreamByClsid(const CBitness& bits) {
        const std::wstring tag = std::to_wstring(++m_runs);
        const std::wstring folder = m_folder.Child((L"channel" + tag).c_str());
        CreateDirectoryW(folder.c_str(), nullptr);
        CPeerRun peer;
        if (!peer.Start(bits, "stream", {PeerChannelName(folder), L"320", L"240", L"2"},
                        m_folder.Child((L"report" + tag + L".txt").c_str()))) {
            return CPeerResult();
        }
        return peer.Wait(kProgramTimeoutMs);
    }

    void ExpectStreamsThroughItsModule(const CBitness& bits) {
        const CPeerResult run = StreamByClsid(bits);
        EXPECT_TRUE(run.Ok()) << bits.name << " program: " << run.Text();
        ASSERT_FALSE(run.report.empty()) << bits.name << " program: " << run.Text();
        EXPECT_EQ(run.report.front(), bits.name);
        EXPECT_EQ(lstrcmpiA(run.Module().c_str(), Narrow(bits.module).c_str()), 0)
            << "the " << bits.name << " program's sink came from " << run.Module();
    }

    CTestFolder m_folder{L"tavrin-crossbitness-registration"};
    int m_runs = 0;
};

TEST_F(CrossBitnessRegistrationTest, EachBitnessHasItsOwnRegistrationAndStreams) {
    for (const CBitness* bits : {&Bits32(), &Bits64()}) {
        SCOPED_TRACE(bits->name);
        ExpectRegisteredInItsView(*bits);
        ExpectStreamsThroughItsModule(*bits);
    }
}

TEST_F(CrossBitnessRegistrationTest, UnregisteringOneBitnessLeavesTheOther) {
    const struct {
        const CBitness& gone;
        const CBitness& kept;
    } cases[] = {{Bits32(), Bits64()}, {Bits64(), Bits32()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("unregistering the ") + c.gone.name + " module");
        RegisterBoth();
        ASSERT_EQ(RunRegsvr32(c.gone, true), 0u);

        EXPECT_FALSE(ReadClassEntries(kTavrinClsid, ViewOf(c.gone)).exists)
            << "the " << c.gone.name << " view still has the class";
        const CPeerResult refused = StreamByClsid(c.gone);
        EXPECT_FALSE(refused.Ok()) << refused.Text();
        ASSERT_FALSE(refused.report.empty()) << refused.Text();
        EXPECT_EQ(refused.report.back(), "error: CoCreateInstance of the Tavrin class: 0x80040154")
            << "a " << c.gone.name << " program should find the class not registered";

        ExpectRegisteredInItsView(c.kept);
        ExpectStreamsThroughItsModule(c.kept);
    }
}

}  // namespace
