// The tools' application manifests, read back from the built programs as
// the system reads them: the resource the loader looks for, and the settings
// of an activation context that the system makes from it.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "buildtreepath.h"
#include "errortext.h"
#include "scopedhandle.h"

namespace {

struct CTool {
    const char* name;
    const char* path;
};

void PrintTo(const CTool& tool, std::ostream* out) { *out << tool.name; }

const CTool kTools[] = {
    {"tavrin_grab", TAVRIN_GRAB_PROGRAM},
    {"tavrin_check", TAVRIN_CHECK_PROGRAM},
};

// RT_MANIFEST and CREATEPROCESS_MANIFEST_RESOURCE_ID, which the headers
// give as narrow names.
constexpr WORD kManifestType = 24;
constexpr WORD kManifestId = 1;

const wchar_t kSettings2005[] = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
const wchar_t kSettings2016[] = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";
const wchar_t kSettings2019[] = L"http://schemas.microsoft.com/SMI/2019/WindowsSettings";

// The manifest resource as the loader finds it, or "" when there is none.
std::string ManifestText(const std::wstring& program) {
    CModuleHandle image;
    image.Reset(LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!image.IsOpen()) return std::string();
    std::string text;
    const HRSRC found = FindResourceW(image.Get(), MAKEINTRESOURCEW(kManifestId), MAKEINTRESOURCEW(kManifestType));
    const HGLOBAL loaded = found ? LoadResource(image.Get(), found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes) text.assign(static_cast<const char*>(bytes), SizeofResource(image.Get(), found));
    return text;
}

// The activation context that the program's manifest makes.
class CProgramContext {
public:
    explicit CProgramContext(const std::wstring& program) {
        ACTCTXW request = {};
        request.cbSize = sizeof(request);
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = program.c_str();
        request.lpResourceName = MAKEINTRESOURCEW(kManifestId);
        m_context.Reset(CreateActCtxW(&request));
        if (!m_context.IsOpen()) m_error = GetLastError();
    }

    bool IsMade() const { return m_context.IsOpen(); }
    DWORD Error() const { return m_error; }
    HANDLE Get() const { return m_context.Get(); }

    // A windowsSettings value, or "(none: error N)" when the manifest has none.
    std::string Setting(const wchar_t* space, const wchar_t* name) const {
        wchar_t value[256] = {};
        SIZE_T written = 0;
        if (!QueryActCtxSettingsW(0, m_context.Get(), space, name, value, ARRAYSIZE(value), &written)) {
            return "(none: error " + std::to_string(GetLastError()) + ")";
        }
        return NarrowText(value);
    }

private:
    CActCtxHandle m_context;
    DWORD m_error = 0;
};

class ToolManifest : public testing::TestWithParam<CTool> {
protected:
    std::wstring Program() const { return BuildTreePath(GetParam().path); }
};

TEST_P(ToolManifest, IsTheResourceTheLoaderReads) {
    const std::string text = ManifestText(Program());
    ASSERT_FALSE(text.empty()) << "no RT_MANIFEST resource 1 in " << GetParam().path;
    const CProgramContext context(Program());
    EXPECT_TRUE(context.IsMade()) << "the system refuses the manifest: error " << context.Error();
}

TEST_P(ToolManifest, RunsWithTheRightsOfWhoeverStartsIt) {
    const CProgramContext context(Program());
    ASSERT_TRUE(context.IsMade()) << context.Error();
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level = {};
    SIZE_T written = 0;
    ASSERT_TRUE(QueryActCtxW(0, context.Get(), nullptr, RunlevelInformationInActivationContext, &level,
                             sizeof(level), &written))
        << GetLastError();
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(level.UiAccess, 0u);
}

TEST_P(ToolManifest, IsPerMonitorDpiAwareWithFallbacksForOlderWindows) {
    const CProgramContext context(Program());
    ASSERT_TRUE(context.IsMade()) << context.Error();
    EXPECT_EQ(context.Setting(kSettings2016, L"dpiAwareness"), "PerMonitorV2, PerMonitor");
    EXPECT_EQ(context.Setting(kSettings2005, L"dpiAware"), "true/pm");
}

TEST_P(ToolManifest, IsLongPathAware) {
    const CProgramContext context(Program());
    ASSERT_TRUE(context.IsMade()) << context.Error();
    EXPECT_EQ(context.Setting(kSettings2016, L"longPathAware"), "true");
}

// A UTF-8 active code page would change the bytes of the ANSI kernel object
// names that the program's peers compute in the system's code page.
TEST_P(ToolManifest, KeepsTheSystemsAnsiCodePage) {
    const CProgramContext context(Program());
    ASSERT_TRUE(context.IsMade()) << context.Error();
    EXPECT_EQ(context.Setting(kSettings2019, L"activeCodePage"),
              "(none: error " + std::to_string(ERROR_SXS_KEY_NOT_FOUND) + ")");
}

TEST_P(ToolManifest, SupportsEachWindowsFromSevenOn) {
    const CProgramContext context(Program());
    ASSERT_TRUE(context.IsMade()) << context.Error();
    BYTE buffer[1024] = {};
    SIZE_T written = 0;
    ASSERT_TRUE(QueryActCtxW(0, context.Get(), nullptr, CompatibilityInformationInActivationContext, buffer,
                             sizeof(buffer), &written))
        << GetLastError();
    // The element grew a 64-bit field in newer SDKs: its size follows from
    // what the system wrote.
    const DWORD count = *reinterpret_cast<const DWORD*>(buffer);
    ASSERT_GT(count, 0u);
    const size_t header = written == 8 + 32 * count ? 8 : 4;
    const size_t stride = (written - header) / count;
    std::vector<std::string> ids;
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* element = buffer + header + i * stride;
        const auto type = *reinterpret_cast<const ACTCTX_COMPATIBILITY_ELEMENT_TYPE*>(element + sizeof(GUID));
        if (type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) continue;
        wchar_t id[40];
        StringFromGUID2(*reinterpret_cast<const GUID*>(element), id, ARRAYSIZE(id));
        ids.push_back(NarrowText(id));
    }
    const std::vector<std::string> windows7To11 = {
        "{35138B9A-5D96-4FBD-8E2D-A2440225F93A}", "{4A2F28E3-53B9-4441-BA9C-D69D4A4A6E38}",
        "{1F676C76-80E1-4239-95BB-83D0F6D0DA78}", "{8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}"};
    EXPECT_EQ(ids, windows7To11);
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolManifest, testing::ValuesIn(kTools),
                         [](const testing::TestParamInfo<CTool>& tool) { return std::string(tool.param.name); });

}  // namespace
