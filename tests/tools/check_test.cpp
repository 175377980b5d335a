// tavrin-check as users run it: a separate process that reads the
// registration which the test sets up in the prefix with regsvr32 (by hand
// only for a module of the wrong bitness, which regsvr32 cannot register in
// this view, and for a path written as an ANSI registration writes it) and
// answers one line per question; and a grab through the class registered
// from a folder whose name the ANSI code page lacks.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <strmif.h>

#include <functional>
#include <string>
#include <vector>

#include "ansitext.h"
#include "childprocess.h"
#include "classkey.h"
#include "errortext.h"
#include "grabbedframes.h"
#include "grabruns.h"
#include "scopedhandle.h"
#include "sinkclass.h"

namespace {

constexpr bool kProcess64 = sizeof(void*) == 8;
const std::string kOwnBits = kProcess64 ? "64-bit" : "32-bit";
const std::string kOtherBits = kProcess64 ? "32-bit" : "64-bit";
const std::string kOtherArch = kProcess64 ? "x86" : "x64";

// Relative to HKEY_CLASSES_ROOT, which shows a process the CLSID branch of its own bitness; the
// same text therefore names different keys in 32-bit and 64-bit builds.
const wchar_t kServerKey[] = L"CLSID\\{6B2E41D7-3C95-4A08-9F1E-72D0C58A3B64}\\InprocServer32";

std::wstring CheckProgramPath() { return BuildTreePath(TAVRIN_CHECK_PROGRAM); }

std::string Narrow(const std::wstring& text) { return NarrowText(text.c_str()); }

// The regsvr32 of this process's bitness.
std::wstring OwnRegsvr32() {
    // In a 32-bit process on 64-bit Windows this is still the System32 path, which file system
    // redirection turns into SysWOW64 when the program is started, so the bitness matches.
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, length) + L"\\regsvr32.exe";
}

// The regsvr32 of the other bitness; "" on 32-bit Windows, which has none.
std::wstring OtherRegsvr32() {
    wchar_t folder[MAX_PATH];
    if (kProcess64) {
        // Fails with 0 where there is no WOW64, which becomes the empty path.
        const UINT length = GetSystemWow64DirectoryW(folder, MAX_PATH);
        return length ? std::wstring(folder, length) + L"\\regsvr32.exe" : std::wstring();
    }
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) return std::wstring();
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    // Sysnative is the alias through which a 32-bit process reaches the real System32; the plain
    // name would be redirected back to its own bitness.
    return std::wstring(folder, length) + L"\\Sysnative\\regsvr32.exe";
}

// regsvr32 /s [/u] module; true when it exits with 0 within a minute.
bool RunRegsvr32(const std::wstring& regsvr32, const std::wstring& module, bool unregister) {
    // A failed start or a timeout is recorded as a test failure here, while a nonzero exit code is
    // just returned, so the caller must assert on the result.
    CChildProcess child;
    if (!child.Start(L"\"" + regsvr32 + L"\" /s " + (unregister ? L"/u " : L"") + L"\"" + module + L"\"")) {
        ADD_FAILURE() << "cannot start " << Narrow(regsvr32);
        return false;
    }
    DWORD exitCode = 0;
    if (!child.Wait(60000, &exitCode)) {
        ADD_FAILURE() << Narrow(regsvr32) << " did not finish within 60 s";
        return false;
    }
    return exitCode == 0;
}

bool Register(const std::wstring& module) { return RunRegsvr32(OwnRegsvr32(), module, false); }
bool Unregister(const std::wstring& module) { return RunRegsvr32(OwnRegsvr32(), module, true); }

// Writes a value of this view's InprocServer32 key (nullptr: its default),
// as a hand-edited or foreign installer's registration would.
bool SetServerValue(const wchar_t* name, DWORD type, const std::wstring& text) {
    CRegKey key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kServerKey, 0, KEY_SET_VALUE, key.Receive()) != ERROR_SUCCESS) return false;
    return RegSetValueExW(key.Get(), name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetServerPath(const std::wstring& module) { return SetServerValue(nullptr, REG_SZ, module); }

// path as a registration in the ANSI code page records it: a character the
// code page lacks becomes "?" or a look-alike.
std::wstring AnsiRecorded(const std::wstring& path) {
    char ansi[MAX_PATH * 2];
    wchar_t recorded[MAX_PATH * 2];
    if (WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr) == 0 ||
        MultiByteToWideChar(CP_ACP, 0, ansi, -1, recorded, ARRAYSIZE(recorded)) == 0) {
        return std::wstring();
    }
    return recorded;
}

// The folder of path, without its last separator.
std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/")); }

// tavrin-check inherits this process's environment, where the variable that
// the expandable registration names is set.
const wchar_t kModuleFolderVariable[] = L"TAVRIN_CHECK_TEST_MODULE_FOLDER";

// Runs tavrin-check: its exit code, and every part somewhere in its output.
void ExpectCheck(DWORD exitCode, const std::vector<std::string>& parts) {
    // Checks with EXPECT, so a wrong exit code or a lacking part does not hide the others, and
    // each message carries the full output.
    const CRunResult run = RunProgram(CheckProgramPath(), {});
    EXPECT_EQ(run.exitCode, exitCode) << run.output;
    for (const std::string& part : parts) {
        EXPECT_NE(run.output.find(part), std::string::npos) << "no \"" << part << "\" in:\n" << run.output;
    }
}

class CheckTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Valid()); }
    // The build's module stays registered, as the registration tests leave it.
    void TearDown() override { EXPECT_TRUE(Register(ModulePath())); }

    // A copy of the module in a folder whose name the ANSI code page lacks;
    // empty when the code page carries it.
    std::wstring CopyBeyondAnsi() const {
        const std::wstring folder = m_folder.Child(kBeyondAnsiName);
        const std::wstring copy = folder + L"\\Tavrin.ax";
        if (AnsiCarries(folder) || !CreateDirectoryW(folder.c_str(), nullptr) ||
            !CopyFileW(ModulePath().c_str(), copy.c_str(), FALSE)) {
            return std::wstring();
        }
        return copy;
    }

    CTestFolder m_folder{L"tavrin-check-test"};
};

TEST_F(CheckTest, AnswersEachStateOfTheRegistration) {
    const std::wstring copy = m_folder.Child(L"Tavrin.ax");
    const std::wstring moved = m_folder.Child(L"Tavrin-moved.ax");
    ASSERT_TRUE(CopyFileW(ModulePath().c_str(), copy.c_str(), FALSE));
    const std::wstring beyond = CopyBeyondAnsi();
    ASSERT_FALSE(beyond.empty()) << "the ANSI code page " << GetACP() << " carries the folder's name";
    const std::wstring recorded = AnsiRecorded(beyond);
#ifdef TAVRIN_PEER_MODULE_FILE
    ASSERT_TRUE(PathExists(PeerModulePath())) << "the other bitness's Tavrin.ax is missing; build its tree first";
#endif
    const struct {
        const char* what;
        std::function<void()> setUp;
        DWORD exitCode;
        std::vector<std::string> parts;
    } cases[] = {
        {"registered", [&] { ASSERT_TRUE(Register(ModulePath())); }, 0,
         {"ok    class registered: HKCR\\CLSID\\{6B2E41D7-3C95-4A08-9F1E-72D0C58A3B64} in the " + kOwnBits + " view",
          "ok    module file: " + Narrow(ModulePath()) + " exists",
          "ok    module bitness: a " + kOwnBits + " module, as this program",
          "ok    threading model: \"Both\"",
          "ok    filter mapper: listed as \"Tavrin\" with merit MERIT_DO_NOT_USE (0x00200000)",
          "ok    creation: CoCreateInstance made the filter", "tavrin-check: all is well"}},
        {"module path with an environment variable, as REG_EXPAND_SZ",
         [&] {
             ASSERT_TRUE(Register(ModulePath()));
             ASSERT_TRUE(SetEnvironmentVariableW(kModuleFolderVariable, FolderOf(ModulePath()).c_str()));
             ASSERT_TRUE(SetServerValue(nullptr, REG_EXPAND_SZ,
                                        L"%" + std::wstring(kModuleFolderVariable) + L"%\\Tavrin.ax"));
         },
         0,
         {"ok    module file: " + Narrow(ModulePath()) + " exists",
          "ok    module bitness: a " + kOwnBits + " module, as this program",
          "ok    creation: CoCreateInstance made the filter", "tavrin-check: all is well"}},
        {"threading model in another case",
         [&] {
             ASSERT_TRUE(Register(ModulePath()));
             ASSERT_TRUE(SetServerValue(L"ThreadingModel", REG_SZ, L"bOTH"));
         },
         0, {"ok    threading model: \"bOTH\"", "tavrin-check: all is well"}},
        {"threading model of another kind",
         [&] {
             ASSERT_TRUE(Register(ModulePath()));
             ASSERT_TRUE(SetServerValue(L"ThreadingModel", REG_SZ, L"Apartment"));
         },
         1,
         {"FAIL  threading model: \"Apartment\" where \"Both\" is due", "ok    creation",
          "tavrin-check: 1 thing is wrong"}},
        {"unregistered", [&] { ASSERT_TRUE(Unregister(ModulePath())); }, 1,
         {"FAIL  class registered: no class key", "register the " + std::string(kProcess64 ? "x64" : "x86") +
                                                      " Tavrin.ax from an administrator prompt",
          "skip  module file", "skip  module bitness", "skip  threading model", "FAIL  filter mapper",
          "FAIL  creation", "tavrin-check: 3 things are wrong"}},
        {"registered file moved away",
         [&] {
             ASSERT_TRUE(Register(copy));
             ASSERT_TRUE(MoveFileW(copy.c_str(), moved.c_str()));
         },
         1,
         {"FAIL  module file: " + Narrow(copy) + " does not exist", "skip  module bitness",
          "ok    threading model", "ok    filter mapper", "FAIL  creation", "tavrin-check: 2 things are wrong"}},
        {"registered from a folder whose name the ANSI code page lacks", [&] { ASSERT_TRUE(Register(beyond)); }, 0,
         {"ok    module file: " + Narrow(beyond) + " exists", "ok    creation", "tavrin-check: all is well"}},
        {"a path recorded in the ANSI code page, with \"?\" for what it lacks",
         [&] {
             ASSERT_TRUE(Register(beyond));
             ASSERT_NE(recorded.find(L'?'), std::wstring::npos) << Narrow(recorded);
             ASSERT_TRUE(SetServerPath(recorded));
         },
         1,
         {"FAIL  module file: " + Narrow(recorded) + " names no file: a \"?\" stands where characters of the "
                                                      "module's path were lost",
          "skip  module bitness", "ok    filter mapper",
          "FAIL  creation: CoCreateInstance failed with",
          "since the registered module path names no file (see \"module file\")",
          "tavrin-check: 2 things are wrong"}},
#ifdef TAVRIN_PEER_MODULE_FILE
        {"module of the wrong bitness",
         [&] {
             ASSERT_TRUE(Register(ModulePath()));
             ASSERT_TRUE(SetServerPath(PeerModulePath()));
         },
         1,
         {"ok    module file: " + Narrow(PeerModulePath()) + " exists",
          "FAIL  module bitness: it is a " + kOtherBits + " module, which " + kOwnBits + " programs cannot load",
          "FAIL  creation", "tavrin-check: 2 things are wrong"}},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        if (HasFatalFailure()) return;
        ExpectCheck(c.exitCode, c.parts);
    }
}

// A module that registers itself from a folder whose name the ANSI code page
// lacks records its path whole, and programs create the filter through the
// class: tavrin-grab, without --module, grabs through it.
TEST_F(CheckTest, AModuleRegisteredBeyondTheAnsiCodePageServesAGrab) {
    const std::wstring beyond = CopyBeyondAnsi();
    ASSERT_FALSE(beyond.empty()) << "the ANSI code page " << GetACP() << " carries the folder's name";
    ASSERT_TRUE(Register(beyond));
    const ClassEntries entries = ReadClassEntries(CLSID_TavrinFrameSink);
    EXPECT_EQ(entries.serverPath, beyond) << "registered as " << Narrow(entries.serverPath);
    // COM loads the copy by that path.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    IBaseFilter* filter = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TavrinFrameSink, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    EXPECT_NE(GetModuleHandleW(beyond.c_str()), nullptr) << "the filter came from another module";
    if (filter) filter->Release();
    CoUninitialize();

    const std::wstring out = m_folder.Child(L"frames");
    const CRunResult run =
        RunProgram(GrabProgramPath(), {L"--fps", L"0", L"--size", L"96x64", L"--frames", L"3", L"--out", out});
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(LoadGrabbedFrames(out).size(), 3u);
}

#ifdef TAVRIN_PEER_MODULE_FILE
// The other bitness's registration is reported, and its absence is no fault.
TEST_F(CheckTest, ReportsTheOtherBitnessRegistration) {
    ASSERT_TRUE(Register(ModulePath()));
    const std::string question = "other bitness (" + kOtherArch + "): ";
    const std::wstring regsvr32 = OtherRegsvr32();
    if (regsvr32.empty()) {
        ExpectCheck(0, {"note  " + question + "32-bit Windows"});
        return;
    }
    ASSERT_TRUE(RunRegsvr32(regsvr32, PeerModulePath(), false));
    ExpectCheck(0, {"ok    " + question + "registered in the " + kOtherBits + " view: " + Narrow(PeerModulePath())});
    ASSERT_TRUE(RunRegsvr32(regsvr32, PeerModulePath(), true));
    ExpectCheck(0, {"note  " + question + "not registered in the " + kOtherBits + " view"});
}
#endif

}  // namespace
