// Registering and unregistering Tavrin.ax in the test prefix, with regsvr32
// and through the exports, and what COM and the filter mapper then know.
//
// Every test here changes the machine-wide registration of the module, so
// they all live in this one program and run one after another. Each test
// sets up the registration state it needs; when the program ends the module
// is left registered from this build tree.

#include <windows.h>
#include <gtest/gtest.h>
#include <strmif.h>
#include <thread>
#include <vector>
#include <uuids.h>

#include "childprocess.h"
#include "classkey.h"
#include "comptr.h"
#include "consumerchannel.h"
#include "fakemapper.h"
#include "filtermapperview.h"
#include "modulefile.h"
#include "scopedhandle.h"
#include "testfolder.h"
#include "testframe.h"
#include "testsource.h"
#include "uniquename.h"
#include "videotype.h"

namespace {

// Set for the length of the test run by ModuleEnvironment. The helpers below dereference it
// unchecked; they rely on RegistrationTest::SetUp having asserted that it is loaded.
CLoadedModule* g_pModule = nullptr;

// Loads the module for the program's life; leaves it registered at the end.
class ModuleEnvironment : public ::testing::Environment {
public:
    // A failed load is not reported here; the fixture's SetUp checks Loaded() and fails each test
    // that needs the module.
    void SetUp() override { g_pModule = new CLoadedModule(ModulePath()); }
    void TearDown() override {
        if (g_pModule->Loaded()) {
            // EXPECT rather than ASSERT, which would return at once and skip the delete below.
            EXPECT_EQ(g_pModule->DllRegisterServer(), S_OK);
        }
        delete g_pModule;
        g_pModule = nullptr;
    }
};
// Runs during static initialisation, before the tests start. googletest takes ownership of the
// environment and deletes it; the variable exists only to make the call happen.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);

// The two routes to the same entry points: regsvr32 in a child process, or the module's exports
// called directly in this one.
enum class Tool { Regsvr32, Exports };

const char* ToolName(Tool tool) { return tool == Tool::Regsvr32 ? "regsvr32" : "exports"; }

// regsvr32 /s in its own process; its exit code, or -1 when it cannot run.
long RunRegsvr32(bool unregister) {
    // /s suppresses regsvr32's message boxes, which would otherwise wait for a click and leave the
    // unbounded wait below hanging.
    std::wstring command = L"regsvr32.exe /s ";
    if (unregister) command += L"/u ";
    // Quoted so that a build path with spaces stays one argument.
    command += L"\"" + ModulePath() + L"\"";
    CChildProcess regsvr32;
    if (!regsvr32.Start(command)) return -1;
    DWORD exitCode = 0;
    regsvr32.Wait(INFINITE, &exitCode);
    return static_cast<long>(exitCode);
}

// ASSERT leaves only this helper, not the calling test: after a failure here the caller goes on,
// and its later checks report the state that resulted.
void Register(Tool tool) {
    if (tool == Tool::Regsvr32) {
        ASSERT_EQ(RunRegsvr32(false), 0);
    } else {
        ASSERT_EQ(g_pModule->DllRegisterServer(), S_OK);
    }
}

void Unregister(Tool tool) {
    if (tool == Tool::Regsvr32) {
        ASSERT_EQ(RunRegsvr32(true), 0);
    } else {
        ASSERT_EQ(g_pModule->DllUnregisterServer(), S_OK);
    }
}

// A major type followed by its subtype; a query is given the pair as a pointer to the first GUID.
const GUID kVideoYuy2[] = {MEDIATYPE_Video, MEDIASUBTYPE_YUY2};
const GUID kAudioPcm[] = {MEDIATYPE_Audio, MEDIASUBTYPE_PCM};

size_t MappedCount(const FilterQuery& query) { return FindMappedFilters(kTavrinClsid, query).size(); }

// Looks from three sides: the class key, the filter mapper and COM's own activation. All are
// EXPECTs, so one leftover does not hide another.
void ExpectNotRegistered() {
    EXPECT_FALSE(ReadClassEntries(kTavrinClsid).exists);
    EXPECT_EQ(MappedCount(FilterQuery{}), 0u);
    IUnknown* pUnk = nullptr;
    EXPECT_EQ(CoCreateInstance(kTavrinClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&pUnk)),
              REGDB_E_CLASSNOTREG);
    // Set only if the creation unexpectedly succeeded; the reference is then dropped so that the
    // object does not outlive the failed check.
    if (pUnk) pUnk->Release();
}

// Checks the class key first, then the mapper's view of the filter. The ASSERTs guard what the
// lines after them depend on: values below a missing key, or the first element of an empty result.
void ExpectRegistered() {
    const ClassEntries entries = ReadClassEntries(kTavrinClsid);
    ASSERT_TRUE(entries.exists);
    EXPECT_EQ(entries.name, L"Tavrin");
    ASSERT_TRUE(entries.hasServerKey);
    EXPECT_EQ(entries.serverPath, ModulePath());
    EXPECT_EQ(entries.threadingModel, L"Both");

    // Exactly one mapper entry, under the filter's name.
    const std::vector<MappedFilter> mapped = FindMappedFilters(kTavrinClsid, FilterQuery{});
    ASSERT_EQ(mapped.size(), 1u);
    EXPECT_EQ(mapped[0].friendlyName, L"Tavrin");
    EXPECT_TRUE(mapped[0].hasFilterData);

    // Merit MERIT_DO_NOT_USE; one input pin, not rendered, for any video
    // subtype; no output pin.
    struct Case {
        const char* what;
        FilterQuery query;
        size_t expected;
    };
    // The first two cases together pin the merit: a minimum of exactly MERIT_DO_NOT_USE finds the
    // filter, one more does not. The others keep that minimum and ask for something the pin setup
    // does not offer, so they must find nothing.
    const Case cases[] = {
        {"merit above MERIT_DO_NOT_USE", {MERIT_DO_NOT_USE + 1, nullptr, false, false}, 0},
        {"video input", {MERIT_DO_NOT_USE, kVideoYuy2, false, false}, 1},
        {"audio input", {MERIT_DO_NOT_USE, kAudioPcm, false, false}, 0},
        {"rendered input", {MERIT_DO_NOT_USE, kVideoYuy2, true, false}, 0},
        {"an output pin", {MERIT_DO_NOT_USE, nullptr, false, true}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MappedCount(c.query), c.expected) << c.what;
}

// COM finds the module through the registration and makes a working sink.
void ExpectCreatableThroughCom() {
    // Goes through CoCreateInstance instead of the loaded module's exports, so it works only if
    // the registered path and class are usable.
    IBaseFilter* pFilter = nullptr;
    ASSERT_EQ(CoCreateInstance(kTavrinClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&pFilter)),
              S_OK);
    IFileSinkFilter* pSink = nullptr;
    EXPECT_EQ(pFilter->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&pSink)), S_OK);
    if (pSink) {
        LPOLESTR name = nullptr;
        AM_MEDIA_TYPE type = {};
        EXPECT_TRUE(SUCCEEDED(pSink->GetCurFile(&name, &type)));
        // The name and the format block belong to the caller. CoTaskMemFree accepts null, so both
        // calls are fine when the sink returned nothing.
        CoTaskMemFree(name);
        CoTaskMemFree(type.pbFormat);
        pSink->Release();
    }
    IPin* pPin = nullptr;
    EXPECT_EQ(pFilter->FindPin(L"Input", &pPin), S_OK);
    if (pPin) pPin->Release();
    // A count of 0 shows that no reference leaked, which is why the sink interface and the pin are
    // released before this line.
    EXPECT_EQ(pFilter->Release(), 0u);
}

// Overwrites one string value of a key that must already exist, since RegOpenKeyExA creates
// nothing. A null valueName addresses the key's default value.
void SetString(const std::string& key, const char* valueName, const char* data) {
    CRegKey opened;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_SET_VALUE, opened.Receive()), ERROR_SUCCESS)
        << key;
    // The size of a REG_SZ value includes the terminating null: "stale" is stored as 5 + 1 = 6
    // bytes.
    RegSetValueExA(opened.Get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                   static_cast<DWORD>(strlen(data) + 1));
}

class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_pModule && g_pModule->Loaded()) << "cannot load the module or its exports";
        // S_OK, not just success: S_FALSE would mean that COM was still initialised on this
        // thread, left so by an earlier test.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(RegistrationTest, UnregisteringWhatIsNotRegisteredSucceeds) {
    // Brings the module to the unregistered state whatever the test before left behind; the calls
    // after it are the ones under test.
    ASSERT_EQ(g_pModule->DllUnregisterServer(), S_OK);
    ExpectNotRegistered();
    // The mapper has nothing to remove and the class key is missing.
    EXPECT_EQ(g_pModule->DllUnregisterServer(), S_OK);
    EXPECT_EQ(RunRegsvr32(true), 0);
    ExpectNotRegistered();
}

TEST_F(RegistrationTest, RegisteringMakesTheClassAndTheFilterKnown) {
    for (Tool tool : {Tool::Regsvr32, Tool::Exports}) {
        SCOPED_TRACE(ToolName(tool));
        // Each pass starts from nothing, so the registration made by regsvr32 cannot make the pass
        // through the exports succeed.
        ASSERT_EQ(g_pModule->DllUnregisterServer(), S_OK);
        ExpectNotRegistered();
        Register(tool);
        ExpectRegistered();
        ExpectCreatableThroughCom();
    }
}

TEST_F(RegistrationTest, RegisteringAgainLeavesOneRegistration) {
    for (Tool tool : {Tool::Regsvr32, Tool::Exports}) {
        SCOPED_TRACE(ToolName(tool));
        // Creates the keys that SetString can then open.
        Register(tool);
        // Stale values are overwritten.
        const std::string classKey = ClassKeyName(kTavrinClsid);
        // Spoils each of the three values that ExpectRegistered compares: the name, the server
        // path and the threading model. Its check for exactly one mapper entry also shows that the
        // second registration replaced the first instead of adding to it.
        SetString(classKey, nullptr, "stale");
        SetString(classKey + "\\InprocServer32", nullptr, "C:\\nowhere\\stale.ax");
        SetString(classKey + "\\InprocServer32", "ThreadingModel", "Apartment");
        Register(tool);
        ExpectRegistered();
    }
}

TEST_F(RegistrationTest, UnregisteringRemovesTheClassKeyWithEverythingBelowIt) {
    for (Tool tool : {Tool::Regsvr32, Tool::Exports}) {
        SCOPED_TRACE(ToolName(tool));
        Register(tool);
        const std::string classKey = ClassKeyName(kTavrinClsid);
        // Extra keys beside InprocServer32, below it and two levels deep; RegCreateKeyExA also
        // makes the missing levels between. A plain RegDeleteKey refuses a key that has subkeys,
        // so unregistering has to clear the whole tree.
        for (const char* sub : {"\\Implemented Categories\\{00000000-0000-0000-0000-000000000001}",
                                "\\InprocServer32\\Extra", "\\ToolboxBitmap32"}) {
            CRegKey key;
            ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (classKey + sub).c_str(), 0, nullptr, 0,
                                      KEY_WRITE, nullptr, key.Receive(), nullptr),
                      ERROR_SUCCESS);
            RegSetValueExA(key.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
        }
        Unregister(tool);
        ExpectNotRegistered();
    }
}

TEST_F(RegistrationTest, ACallerInTheMultithreadedApartmentKeepsIt) {
    // Both start as failures, so a worker that returns early because COM did not initialise fails
    // the checks below.
    HRESULT hrRegister = E_FAIL, hrApartmentAfter = E_FAIL;
    // Needs a thread of its own, because the fixture has already put the test's thread in a
    // single-threaded apartment.
    std::thread worker([&] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
        hrRegister = g_pModule->DllRegisterServer();
        // A probe: asking for the other apartment kind gives RPC_E_CHANGED_MODE only while the
        // thread is still in the multithreaded one. Had registration called CoUninitialize once
        // too often, this would succeed.
        hrApartmentAfter = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Only a successful CoInitializeEx is balanced; the expected failure must not be.
        if (SUCCEEDED(hrApartmentAfter)) CoUninitialize();
        CoUninitialize();
    });
    // The worker writes the results through references, so they may be read only after the join.
    worker.join();
    EXPECT_EQ(hrRegister, S_OK);
    EXPECT_EQ(hrApartmentAfter, RPC_E_CHANGED_MODE) << "COM was uninitialised behind the caller";
    ExpectRegistered();
}

TEST_F(RegistrationTest, AClassKeyThatRefusesItsSubkeyFailsWithTheWin32Error) {
    // Must come first: RegCreateKeyExA would just open an existing class key and ignore the
    // volatile option.
    ASSERT_EQ(g_pModule->DllUnregisterServer(), S_OK);
    // A volatile class key takes no lasting InprocServer32 subkey.
    const std::string classKey = ClassKeyName(kTavrinClsid);
    {
        CRegKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, classKey.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_WRITE, nullptr, key.Receive(), nullptr),
                  ERROR_SUCCESS);
    }

    EXPECT_EQ(g_pModule->DllRegisterServer(), HRESULT_FROM_WIN32(ERROR_CHILD_MUST_BE_VOLATILE));
    // Nothing was mapped before the call, so any entry found here would come from the failed
    // registration.
    EXPECT_EQ(MappedCount(FilterQuery{}), 0u) << "no filter is registered";
    const ClassEntries entries = ReadClassEntries(kTavrinClsid);
    EXPECT_EQ(entries.name, L"Tavrin") << "what was written before the failure stays";
    EXPECT_FALSE(entries.hasServerKey);

    // Removes the volatile key as well; left in place, it would make the registrations of later
    // tests fail in the same way.
    EXPECT_EQ(g_pModule->DllUnregisterServer(), S_OK);
    ExpectNotRegistered();
}

// A copy of the module whose path does not fit the 260 characters that
// registration reads it into: a cut path would name no file.
TEST_F(RegistrationTest, AModulePathLongerThanTheBufferIsRefused) {
    // Gives the final ExpectRegistered a known state to compare with.
    ASSERT_EQ(g_pModule->DllRegisterServer(), S_OK);
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    std::vector<std::wstring> folders = {std::wstring(L"\\\\?\\") + temp + L"tavrin-long-" +
                                         std::to_wstring(GetCurrentProcessId())};
    for (wchar_t c = L'a'; c < L'a' + 5; ++c)
        folders.push_back(folders.back() + L"\\" + std::wstring(50, c));
    // Outermost first, since CreateDirectoryW makes only the last folder of a path.
    for (const std::wstring& folder : folders) ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring copy = folders.back() + L"\\Tavrin.ax";
    ASSERT_TRUE(CopyFileW(ModulePath().c_str(), copy.c_str(), FALSE));

    CModuleHandle loaded;
    loaded.Reset(LoadLibraryW(copy.c_str()));
    const bool copyLoaded = loaded.IsOpen();
    // Read at once, before the clean-up calls below can overwrite it.
    const DWORD loadError = copyLoaded ? 0 : GetLastError();
    if (copyLoaded) {
        using Entry = HRESULT(WINAPI*)();
        const auto find = [&loaded](const char* name) {
            return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(loaded.Get(), name)));
        };
        const Entry registerServer = find("DllRegisterServer");
        const Entry unregisterServer = find("DllUnregisterServer");
        EXPECT_EQ(registerServer(), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
        // The copy has the same CLSID as the real module, so unregistering has to stop at the
        // error too, or the real registration would be gone at the end.
        EXPECT_EQ(unregisterServer(), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
        // Unloaded before its file is deleted.
        loaded.Close();
    }
    DeleteFileW(copy.c_str());
    // Innermost first, since RemoveDirectoryW takes only empty folders.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW(it->c_str());
    // Checked only after the clean-up, so that a failed load does not leave the copy and its
    // folders behind.
    ASSERT_TRUE(copyLoaded) << "the copy does not load, error " << loadError;
    ExpectRegistered();  // the registration of the real module is untouched
}

// The setup data exactly as the mapper receives it, seen through a stand-in
// mapper in this apartment; the real mapper's matching is checked above.
TEST_F(RegistrationTest, TheMapperReceivesTheFilterSetupData) {
    // Declared before the fakes, which are given a pointer to it, so that it is destroyed after
    // them.
    MapperScript script;
    CFakeMappers fakes(&script);
    ASSERT_TRUE(fakes.Registered());
    ASSERT_EQ(g_pModule->DllRegisterServer(), S_OK);
    // Registering first removes any earlier entry and then adds the new one, hence two calls in
    // this order.
    ASSERT_EQ(script.calls.size(), 2u);
    EXPECT_EQ(script.calls[0].method, "UnregisterFilter");
    EXPECT_EQ(script.calls[0].clsid, kTavrinClsid);
    // Refers into script.calls and is therefore valid only until the clear() below.
    const MapperCall& call = script.calls[1];
    ASSERT_EQ(call.method, "RegisterFilter");
    EXPECT_EQ(call.clsid, kTavrinClsid);
    EXPECT_EQ(call.name, L"Tavrin");
    EXPECT_TRUE(call.extrasNull);
    // Version 1 of REGFILTER2 describes its pins through rgPins, the member read below.
    EXPECT_EQ(call.rf2.dwVersion, 1u);
    EXPECT_EQ(call.rf2.dwMerit, static_cast<DWORD>(MERIT_DO_NOT_USE));
    ASSERT_EQ(call.rf2.cPins, 1u);
    // The pins are the module's own setup data, which stays while it is loaded.
    const REGFILTERPINS& pin = call.rf2.rgPins[0];
    EXPECT_STREQ(pin.strName, L"Input");
    EXPECT_FALSE(pin.bRendered);
    EXPECT_FALSE(pin.bOutput);
    EXPECT_FALSE(pin.bZero);
    EXPECT_FALSE(pin.bMany);
    ASSERT_NE(pin.clsConnectsToFilter, nullptr);
    EXPECT_EQ(*pin.clsConnectsToFilter, CLSID_NULL);
    EXPECT_STREQ(pin.strConnectsToPin, L"Output");
    ASSERT_EQ(pin.nMediaTypes, 1u);
    EXPECT_EQ(*pin.lpMediaType[0].clsMajorType, MEDIATYPE_Video);
    // The null subtype acts as a wildcard, which is how the real mapper comes to match the YUY2
    // query in ExpectRegistered.
    EXPECT_EQ(*pin.lpMediaType[0].clsMinorType, MEDIASUBTYPE_NULL);

    // Leaves only the calls of the unregistration to be counted.
    script.calls.clear();
    ASSERT_EQ(g_pModule->DllUnregisterServer(), S_OK);
    ASSERT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(script.calls[0].method, "UnregisterFilter");
    // Only the mapper is stood in for; the class key is written to and removed from the real
    // registry.
    EXPECT_FALSE(ReadClassEntries(kTavrinClsid).exists);
}

TEST_F(RegistrationTest, ARegisteredModuleStreamsAFrameThroughAGraph) {
    ASSERT_EQ(g_pModule->DllRegisterServer(), S_OK);
    // The backing file goes into a folder of the test's own.
    CTestFolder folder(L"tavrin-server", CTestFolder::kEnter);
    ASSERT_TRUE(folder.Valid());
    const std::wstring channelName = UniqueName(L"srvgraph") + L".tmp";
    // The consumer's events exist before the sink is given the channel name and before the graph
    // runs.
    CConsumerEvents events(channelName);
    ASSERT_TRUE(events.Valid());

    // The consumer's steps: create the sink by its CLSID, name the channel,
    // connect a YUY2 source and run the graph.
    const LONG width = 32, height = 24;
    const CMediaType type = MakeYuy2Type(width, height);
    CInterfacePtr<IBaseFilter> sink;
    ASSERT_EQ(CoCreateInstance(kTavrinClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, sink.PPV()), S_OK);
    CInterfacePtr<IFileSinkFilter> fileSink;
    ASSERT_EQ(sink->QueryInterface(IID_IFileSinkFilter, fileSink.PPV()), S_OK);
    ASSERT_EQ(fileSink->SetFileName(channelName.c_str(), &type), S_OK);

    CInterfacePtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PPV()),
              S_OK);
    TestSourceConfig config;
    config.frameLimit = -1;
    config.frameIntervalMs = 1;
    CTestSource* pSource = nullptr;
    ASSERT_EQ(CTestSource::Create(type, config, &pSource), S_OK);
    CInterfacePtr<IBaseFilter> source(pSource->Filter());
    // Both filters have to be in the graph before ConnectDirect can join their pins.
    ASSERT_EQ(graph->AddFilter(source.Get(), L"Source"), S_OK);
    ASSERT_EQ(graph->AddFilter(sink.Get(), L"Tavrin"), S_OK);
    CInterfacePtr<IPin> input;
    ASSERT_EQ(sink->FindPin(L"Input", &input), S_OK);
    // ConnectDirect puts no other filter between the pins, so the source's YUY2 frames reach the
    // sink unconverted.
    ASSERT_EQ(graph->ConnectDirect(pSource->OutputPin(), input.Get(), &type), S_OK);
    CInterfacePtr<IMediaControl> control;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.PPV()), S_OK);
    // Run may return S_FALSE while the graph is still changing state, so any success code will do.
    ASSERT_TRUE(SUCCEEDED(control->Run()));

    // A generous bound only so that a broken hand-off fails instead of hanging.
    ASSERT_TRUE(events.RequestFrame(30000)) << "no frame announced";
    CRegionView region;
    // Opened only once a frame has been announced, so the header and rows read below belong to a
    // delivered frame.
    ASSERT_TRUE(region.Open(channelName));
    const FrameHeader header = region.Header();
    // YUY2 takes two bytes per pixel: 32 x 2 x 24 = 1536 bytes.
    EXPECT_EQ(header.dataLength, width * 2 * height);
    EXPECT_EQ(header.width, width);
    EXPECT_EQ(header.height, height);
    LONG index = -1;
    EXPECT_TRUE(ReadTestFrame(region.Rows(), width * 2 * height, &index)) << "damaged frame";

    EXPECT_EQ(control->Stop(), S_OK);
    // Taken out only after the graph has stopped, so that it drops its references to both filters
    // before the pointers here go out of scope.
    graph->RemoveFilter(source.Get());
    graph->RemoveFilter(sink.Get());
}

}  // namespace
