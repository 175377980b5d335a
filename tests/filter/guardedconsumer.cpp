// A consumer in its own process that gives its events a security of its own,
// as an elevated or careful consumer does:
//   filter_guardedconsumer CHANNEL START_SDDL READY_SDDL CREATED GO FRAMES WIDTH HEIGHT WAIT_MS
// Creates "Ox_Start" and "Ox_Ready" + base name (auto-reset) with the DACLs
// START_SDDL and READY_SDDL, in which USER stands for this account's SID;
// sets the test's event CREATED and waits for GO; then asks for FRAMES frames
// through its own handles, each within WAIT_MS, and checks each in the
// region. Exit code: 0 every frame came undamaged; 3 a frame did not come;
// others as kExit says.
#include <windows.h>
#include <sddl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "regionframe.h"
#include "scopedhandle.h"

namespace {

enum Exit { kDone = 0, kUsage, kEvents, kNoFrame, kDamaged, kNoRegion, kNoGo };

// Long enough never to fire in a healthy run; it only keeps a broken run from hanging.
constexpr DWORD kGoTimeoutMs = 60000;

std::wstring UserSid() {
    CKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return L"";
    BYTE buffer[256];
    DWORD length = 0;
    std::wstring text;
    LPWSTR sid = nullptr;
    if (GetTokenInformation(token.Get(), TokenUser, buffer, sizeof buffer, &length) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) {
        text = sid;
        LocalFree(sid);
    }
    return text;
}

// The event name, created with the DACL sddl, USER replaced by user.
HANDLE CreateGuardedEvent(const std::string& name, std::wstring sddl, const std::wstring& user) {
    for (size_t at = sddl.find(L"USER"); at != std::wstring::npos; at = sddl.find(L"USER", at + user.size()))
        sddl.replace(at, 4, user);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    const HANDLE event = CreateEventA(&attributes, FALSE, FALSE, name.c_str());
    LocalFree(descriptor);
    return event;
}

std::wstring Widen(const char* text) { return std::wstring(text, text + std::strlen(text)); }

int Run(int argc, char** argv) {
    if (argc != 10) return kUsage;
    const std::string channel = argv[1];
    const int frames = std::atoi(argv[6]);
    const LONG width = std::atol(argv[7]);
    const LONG height = std::atol(argv[8]);
    const DWORD waitMs = std::strtoul(argv[9], nullptr, 10);
    if (channel.size() < 4) return kUsage;
    const std::string base = channel.substr(0, channel.size() - 4);

    const std::wstring user = UserSid();
    CKernelHandle start;
    CKernelHandle ready;
    CKernelHandle created;
    CKernelHandle go;
    start.Reset(CreateGuardedEvent("Ox_Start" + base, Widen(argv[2]), user));
    ready.Reset(CreateGuardedEvent("Ox_Ready" + base, Widen(argv[3]), user));
    created.Reset(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[4]));
    go.Reset(OpenEventA(SYNCHRONIZE, FALSE, argv[5]));
    if (user.empty() || !start.IsOpen() || !ready.IsOpen() || !created.IsOpen() || !go.IsOpen() ||
        !SetEvent(created.Get())) {
        return kEvents;
    }
    if (WaitForSingleObject(go.Get(), kGoTimeoutMs) != WAIT_OBJECT_0) return kNoGo;

    CKernelHandle mapping;
    mapping.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, ("Ox_Map" + base).c_str()));
    CMappedView view;
    if (mapping.IsOpen()) view.Reset(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    const BYTE* region = static_cast<const BYTE*>(view.Get());
    if (!region) return kNoRegion;
    for (int i = 0; i < frames; ++i) {
        SetEvent(start.Get());
        if (WaitForSingleObject(ready.Get(), waitMs) != WAIT_OBJECT_0) return kNoFrame;
        LONG index = -1;
        std::string why;
        if (!ReadRegionFrame(region, width, height, &index, &why)) return kDamaged;
    }
    return kDone;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
