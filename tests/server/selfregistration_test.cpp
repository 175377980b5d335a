// AMovieDllRegisterServer2 with the test's class table: the COM class entries
// it writes and removes, and its calls to the filter mapper, observed through
// stand-in mappers registered in the test's apartment.

#include <windows.h>
#include <gtest/gtest.h>
#include <thread>
#include <uuids.h>
#include <vfwmsgs.h>

#include "classkey.h"
#include "dllentry.h"
#include "dllsetup.h"
#include "fakemapper.h"
#include "scopedhandle.h"
#include "testclasses.h"

namespace {

// The mapper's answer for a filter it does not know, 0x80070002; the tests below expect
// registration and removal to carry on past it.
const HRESULT kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

std::wstring OwnPath() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// Reduces the recorded calls to their names, so that order and number can be compared in one step.
std::vector<std::string> Methods(const MapperScript& script) {
    std::vector<std::string> methods;
    for (const MapperCall& call : script.calls) methods.push_back(call.method);
    return methods;
}

// A key that is already missing has to count as deleted, because TearDown also runs after tests
// that unregistered everything.
void DeleteTestClassKeys() {
    for (int i = 0; i < g_cTemplates; ++i) ASSERT_TRUE(DeleteClassKey(*g_Templates[i].m_ClsID));
}

void ExpectClassEntriesWritten() {
    for (int i = 0; i < g_cTemplates; ++i) {
        SCOPED_TRACE(i);
        const ClassEntries entries = ReadClassEntries(*g_Templates[i].m_ClsID);
        ASSERT_TRUE(entries.exists);
        EXPECT_EQ(entries.name, g_Templates[i].m_Name);
        ASSERT_TRUE(entries.hasServerKey);
        EXPECT_EQ(entries.serverPath, OwnPath());
        EXPECT_EQ(entries.threadingModel, L"Both");
    }
}

void ExpectClassKeysExist(bool exist) {
    for (int i = 0; i < g_cTemplates; ++i)
        EXPECT_EQ(ReadClassEntries(*g_Templates[i].m_ClsID).exists, exist) << i;
}

class SelfRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Hands the test program's own module handle to the registration code, which derives the
        // server path from it.
        DllEntryPoint(GetModuleHandle(nullptr), DLL_PROCESS_ATTACH, nullptr);
        // Clears what an interrupted earlier run may have left.
        DeleteTestClassKeys();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        // Puts the real handle back, since one test attaches with a bogus one.
        DllEntryPoint(GetModuleHandle(nullptr), DLL_PROCESS_ATTACH, nullptr);
        DeleteTestClassKeys();
    }

    // Writes the class entries with a mapper that accepts everything.
    void RegisterAll() {
        MapperScript script;
        CFakeMappers fakes(&script);
        ASSERT_TRUE(fakes.Registered());
        ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
    }
};

TEST_F(SelfRegistrationTest, RegisteringWritesClassEntriesThenReplacesEachFilter) {
    MapperScript script;
    CFakeMappers fakes(&script);
    ASSERT_TRUE(fakes.Registered());
    EXPECT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);

    ExpectClassEntriesWritten();
    // Two of the five classes carry filter data, hence four calls. Each old entry is removed just
    // before its own filter is registered, not all removals first.
    const std::vector<std::string> expected = {"UnregisterFilter", "RegisterFilter",
                                               "UnregisterFilter", "RegisterFilter"};
    ASSERT_EQ(Methods(script), expected);
    // Runs parallel to the calls: 0 and 1 belong to filter A, 2 and 3 to filter B.
    const AMOVIESETUP_FILTER* filters[] = {&g_TestFilterA, &g_TestFilterA, &g_TestFilterB, &g_TestFilterB};
    for (size_t i = 0; i < script.calls.size(); ++i) {
        SCOPED_TRACE(i);
        const MapperCall& call = script.calls[i];
        const AMOVIESETUP_FILTER& filter = *filters[i];
        EXPECT_EQ(call.clsid, *filter.clsID);
        EXPECT_TRUE(call.extrasNull) << "no category, instance or moniker";
        // Removal carries no name or setup data, so the remaining checks apply to registration
        // alone.
        if (call.method != "RegisterFilter") continue;
        EXPECT_EQ(call.name, filter.strName);
        ASSERT_NE(call.pRf2, nullptr);
        EXPECT_EQ(call.rf2.dwVersion, 1u);
        EXPECT_EQ(call.rf2.dwMerit, filter.dwMerit);
        EXPECT_EQ(call.rf2.cPins, filter.nPins);
        EXPECT_EQ(call.rf2.rgPins, filter.lpPin) << "the setup pins themselves";
    }
    EXPECT_EQ(script.liveMappers, 0) << "the mapper is released";
}

TEST_F(SelfRegistrationTest, UnregisteringRemovesFiltersThenWholeClassKeys) {
    RegisterAll();
    // Subkeys and values that registration never wrote go too.
    const std::string base = ClassKeyName(CLSID_TestObject);
    for (const char* sub : {"\\Extra\\Deeper\\Deepest", "\\Extra\\Sibling", "\\Implemented Categories"}) {
        CRegKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (base + sub).c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, key.Receive(), nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key.Get(), "value", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
    }

    MapperScript script;
    CFakeMappers fakes(&script);
    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
    const std::vector<std::string> expected = {"UnregisterFilter", "UnregisterFilter"};
    ASSERT_EQ(Methods(script), expected);
    EXPECT_EQ(script.calls[0].clsid, CLSID_TestFilterA);
    EXPECT_EQ(script.calls[1].clsid, CLSID_TestFilterB);
    ExpectClassKeysExist(false);

    // Nothing registered: the class keys are missing, the mapper knows nothing.
    script.results = {kFileNotFound, kFileNotFound};
    script.calls.clear();
    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
    EXPECT_EQ(script.calls.size(), 2u);
}

TEST_F(SelfRegistrationTest, MapperResultsDecideTheOutcome) {
    struct Case {
        const char* what;
        BOOL bRegister;
        // One result per mapper call, in call order. A row may list fewer than are used: the one
        // with a single kFileNotFound still expects four calls and S_OK, so the calls past the
        // list succeed.
        std::vector<HRESULT> results;
        HRESULT expected;
        size_t calls;
        // Class entries are written before the mapper is asked, so they stay when registering
        // fails. They are deleted after the filter removals have gone through, so a failed removal
        // leaves them too.
        bool classKeysAfter;
    };
    // In the first row E_FAIL and VFW_E_NOT_FOUND meet calls 0 and 2, the removals ahead of each
    // registration, whose failures are ignored: all four calls are made. In the third row
    // E_ACCESSDENIED meets call 1, a registration, and ends the run after two calls.
    const Case cases[] = {
        {"old entry removal fails", TRUE, {E_FAIL, S_OK, VFW_E_NOT_FOUND}, S_OK, 4, true},
        {"old entry is missing", TRUE, {kFileNotFound}, S_OK, 4, true},
        {"registering fails", TRUE, {S_OK, E_ACCESSDENIED}, E_ACCESSDENIED, 2, true},
        {"registering reports file not found", TRUE, {S_OK, kFileNotFound}, S_OK, 4, true},
        {"removal finds nothing", FALSE, {kFileNotFound, kFileNotFound}, S_OK, 2, false},
        {"first removal fails", FALSE, {E_ACCESSDENIED}, E_ACCESSDENIED, 1, true},
        {"last removal fails", FALSE, {S_OK, VFW_E_NOT_FOUND}, VFW_E_NOT_FOUND, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts without class keys, or with the full set when it tests removal; keys
        // left by the row before would otherwise decide the check.
        DeleteTestClassKeys();
        if (!c.bRegister) RegisterAll();
        MapperScript script;
        script.results = c.results;
        CFakeMappers fakes(&script);
        EXPECT_EQ(AMovieDllRegisterServer2(c.bRegister), c.expected);
        EXPECT_EQ(script.calls.size(), c.calls);
        ExpectClassKeysExist(c.classKeysAfter);
        EXPECT_EQ(script.liveMappers, 0);
    }
}

TEST_F(SelfRegistrationTest, FallsBackToTheOldMapperInterface) {
    MapperScript script;
    // The newer mapper cannot be created, so registration has to turn to the older interface.
    script.createMapper2 = REGDB_E_CLASSNOTREG;
    CFakeMappers fakes(&script);
    EXPECT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
    ExpectClassEntriesWritten();

    struct Expected {
        const char* method;
        const CLSID* clsid;
        // The filter's name or the pin's name; a RegisterPinType row repeats the name of the pin
        // that the type belongs to.
        LPCWSTR name;
    };
    // The older interface takes a filter piece by piece. Filter A needs 7 calls: removal, filter,
    // pin In with two types, pin Out with one. Filter B needs 4, with one pin and one type, which
    // makes 11.
    const Expected expected[] = {
        {"UnregisterFilter", &CLSID_TestFilterA, L""},
        {"RegisterFilter", &CLSID_TestFilterA, L"Test filter A"},
        {"RegisterPin", &CLSID_TestFilterA, L"In"},
        {"RegisterPinType", &CLSID_TestFilterA, L"In"},
        {"RegisterPinType", &CLSID_TestFilterA, L"In"},
        {"RegisterPin", &CLSID_TestFilterA, L"Out"},
        {"RegisterPinType", &CLSID_TestFilterA, L"Out"},
        {"UnregisterFilter", &CLSID_TestFilterB, L""},
        {"RegisterFilter", &CLSID_TestFilterB, L"Test filter B"},
        {"RegisterPin", &CLSID_TestFilterB, L"Input"},
        {"RegisterPinType", &CLSID_TestFilterB, L"Input"},
    };
    ASSERT_EQ(script.calls.size(), ARRAYSIZE(expected));
    for (size_t i = 0; i < script.calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(script.calls[i].method, expected[i].method);
        EXPECT_EQ(script.calls[i].clsid, *expected[i].clsid);
        EXPECT_EQ(script.calls[i].name, expected[i].name);
    }
    // Calls 1 and 8 are the two RegisterFilter calls.
    EXPECT_EQ(script.calls[1].merit, static_cast<DWORD>(MERIT_NORMAL));
    EXPECT_EQ(script.calls[8].merit, static_cast<DWORD>(MERIT_DO_NOT_USE));
    // Pin "In": rendered and many; "Out": output and zero, no connection named.
    const MapperCall& in = script.calls[2];
    // The flags stand in the order of the setup pin: rendered, output, zero, many.
    EXPECT_TRUE(in.flags[0] && !in.flags[1] && !in.flags[2] && in.flags[3]);
    EXPECT_EQ(in.other, CLSID_NULL);
    EXPECT_EQ(in.connectsToPin, L"Out");
    const MapperCall& out = script.calls[5];
    EXPECT_TRUE(!out.flags[0] && out.flags[1] && out.flags[2] && !out.flags[3]);
    // The setup data has null pointers for both connection fields of this pin; they are recorded
    // as CLSID_NULL and an empty name.
    EXPECT_EQ(out.other, CLSID_NULL);
    EXPECT_EQ(out.connectsToPin, L"");
    // For a pin type call, other holds the major type; for a pin call it held the filter to
    // connect to.
    EXPECT_EQ(script.calls[3].other, MEDIATYPE_Video);
    EXPECT_EQ(script.calls[3].subtype, MEDIASUBTYPE_YUY2);
    EXPECT_EQ(script.calls[4].subtype, MEDIASUBTYPE_RGB24);
    EXPECT_EQ(script.calls[6].other, MEDIATYPE_Audio);
    EXPECT_EQ(script.calls[6].subtype, MEDIASUBTYPE_PCM);

    // The first failing call ends the entry and the registration.
    script.calls.clear();
    // The third result meets the RegisterPin call for In, so filter A stays incomplete and filter
    // B is not reached.
    script.results = {S_OK, S_OK, E_ACCESSDENIED};
    EXPECT_EQ(AMovieDllRegisterServer2(TRUE), E_ACCESSDENIED);
    EXPECT_EQ(script.calls.size(), 3u);

    script.calls.clear();
    script.results = {kFileNotFound};
    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
    const std::vector<std::string> removal = {"UnregisterFilter", "UnregisterFilter"};
    EXPECT_EQ(Methods(script), removal);
    ExpectClassKeysExist(false);
}

TEST_F(SelfRegistrationTest, WithoutAnyMapperTheClassEntriesStay) {
    MapperScript script;
    script.createMapper2 = REGDB_E_CLASSNOTREG;
    script.createMapper = E_NOINTERFACE;
    CFakeMappers fakes(&script);
    EXPECT_EQ(AMovieDllRegisterServer2(TRUE), E_NOINTERFACE) << "the second creation's failure";
    ExpectClassEntriesWritten();
    // Removal needs a mapper as well and fails before it deletes a class key.
    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), E_NOINTERFACE);
    ExpectClassEntriesWritten();
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(SelfRegistrationTest, AFailedClassEntryWriteStopsBeforeTheMapper) {
    // A volatile class key takes no lasting InprocServer32 subkey.
    {
        CRegKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ClassKeyName(CLSID_TestObject).c_str(), 0, nullptr,
                                  REG_OPTION_VOLATILE, KEY_WRITE, nullptr, key.Receive(), nullptr),
                  ERROR_SUCCESS);
    }

    MapperScript script;
    CFakeMappers fakes(&script);
    EXPECT_EQ(AMovieDllRegisterServer2(TRUE), HRESULT_FROM_WIN32(ERROR_CHILD_MUST_BE_VOLATILE));
    EXPECT_TRUE(script.calls.empty()) << "no filter is registered";
    const ClassEntries first = ReadClassEntries(CLSID_TestObject);
    EXPECT_EQ(first.name, L"Test object") << "what was written before the failure stays";
    EXPECT_FALSE(first.hasServerKey);
    EXPECT_FALSE(ReadClassEntries(CLSID_TestConfigurable).exists) << "later entries are not written";
}

TEST_F(SelfRegistrationTest, AnUnreadableModulePathFailsWithItsWin32Error) {
    // No module is loaded at this address.
    const HINSTANCE hBogus = reinterpret_cast<HINSTANCE>(0x10000);
    char path[MAX_PATH];
    // Asks Windows which error this handle gives, so the test does not depend on a fixed number.
    ASSERT_EQ(GetModuleFileNameA(hBogus, path, MAX_PATH), 0u);
    const DWORD error = GetLastError();
    ASSERT_NE(error, 0u);

    // Replaces the handle given in SetUp; TearDown restores it.
    DllEntryPoint(hBogus, DLL_PROCESS_ATTACH, nullptr);
    MapperScript script;
    CFakeMappers fakes(&script);
    EXPECT_EQ(AMovieDllRegisterServer2(TRUE), HRESULT_FROM_WIN32(error));
    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), HRESULT_FROM_WIN32(error));
    EXPECT_TRUE(script.calls.empty());
    // The path is read before the first key is written, so nothing is left behind.
    ExpectClassKeysExist(false);
}

TEST_F(SelfRegistrationTest, ACallerInTheMultithreadedApartmentKeepsIt) {
    HRESULT hrRegister = E_FAIL, hrUnregister = E_FAIL, hrApartmentAfter = E_FAIL;
    size_t calls = 0;
    // A thread of its own, because the test's thread already belongs to a single-threaded
    // apartment.
    std::thread worker([&] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
        {
            MapperScript script;
            CFakeMappers fakes(&script);
            hrRegister = AMovieDllRegisterServer2(TRUE);
            hrUnregister = AMovieDllRegisterServer2(FALSE);
            // Copied out because the script ends with the block.
            calls = script.calls.size();
        }
        // Still in the multithreaded apartment: COM was not uninitialised
        // behind the caller's back.
        hrApartmentAfter = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(hrApartmentAfter)) CoUninitialize();
        CoUninitialize();
    });
    worker.join();
    EXPECT_EQ(hrRegister, S_OK);
    EXPECT_EQ(hrUnregister, S_OK);
    // Four calls for registering and two for removal.
    EXPECT_EQ(calls, 6u) << "the mapper was made in the caller's apartment";
    EXPECT_EQ(hrApartmentAfter, RPC_E_CHANGED_MODE);
    ExpectClassKeysExist(false);
}

}  // namespace
