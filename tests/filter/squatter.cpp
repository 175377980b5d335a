// Another process of the session that squats a channel's names before a sink
// opens it: it makes its objects, fills every section it made or maps with a
// pattern, reports, and once told to, tells whether any byte of them changed.
//
// Usage: filter_squatter MODE BASE FILE READY_EVENT CHECK_EVENT
// MODE is one of the names in kModes. BASE is the channel's base name, FILE
// the backing file's path. Exit code 0: every byte is as written; 1: a byte
// changed; 2: the objects could not be made; 3: no CHECK_EVENT in time.

#include <windows.h>

#include <cstring>
#include <string>

#include "scopedhandle.h"

namespace {

const DWORD kSmallSection = 64 * 1024;
const DWORD kKeptFileSize = 4 * 1024 * 1024;
const BYTE kPattern = 0x5A;
// Long enough never to end a healthy test; it only keeps a lost squatter from staying.
const DWORD kCheckMs = 120000;

struct CMode {
    const char* name;
    bool keepsFile;       // maps the backing file, so that no sink can empty it
    bool namedSection;    // makes a section under "Ox_Map" + base
    bool pagefile;        // that section lives in the paging file, not in a file of its own
    DWORD sectionSize;
    const char* claimKind;  // an object under "Ox_Sink" + base: "event", "mutex" or null
};

const CMode kModes[] = {
    {"small-section-file-kept", true, true, false, kSmallSection, nullptr},
    {"small-section-file-free", false, true, false, kSmallSection, nullptr},
    {"small-pagefile-file-kept", true, true, true, kSmallSection, nullptr},
    {"large-pagefile-file-free", false, true, true, kKeptFileSize, nullptr},
    {"large-pagefile-file-kept", true, true, true, kKeptFileSize, nullptr},
    {"large-section-file-kept", true, true, false, kKeptFileSize, nullptr},
    {"claim-event", false, false, false, 0, "event"},
    {"claim-mutex", false, false, false, 0, "mutex"},
};

struct CMapped {
    HANDLE mapping = nullptr;
    BYTE* view = nullptr;
    SIZE_T size = 0;
};

bool MapFilled(HANDLE file, DWORD size, const char* name, CMapped* mapped) {
    mapped->mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, size, name);
    if (!mapped->mapping || GetLastError() == ERROR_ALREADY_EXISTS) return false;
    mapped->view = static_cast<BYTE*>(MapViewOfFile(mapped->mapping, FILE_MAP_ALL_ACCESS, 0, 0, size));
    if (!mapped->view) return false;
    mapped->size = size;
    std::memset(mapped->view, kPattern, size);
    return true;
}

bool Untouched(const CMapped& mapped) {
    for (SIZE_T i = 0; i < mapped.size; ++i) {
        if (mapped.view[i] != kPattern) return false;
    }
    return true;
}

HANDLE OpenFileOfSize(const std::string& path, DWORD size) {
    CFileHandle file;
    file.Reset(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return INVALID_HANDLE_VALUE;
    LARGE_INTEGER end;
    end.QuadPart = size;
    if (!SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get())) {
        return INVALID_HANDLE_VALUE;
    }
    return file.Detach();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    const CMode* mode = nullptr;
    for (const CMode& candidate : kModes) {
        if (std::strcmp(candidate.name, argv[1]) == 0) mode = &candidate;
    }
    const std::string base = argv[2];
    const std::string backingFile = argv[3];
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[4]);
    HANDLE check = OpenEventA(SYNCHRONIZE, FALSE, argv[5]);
    if (!mode || !ready || !check) return 2;

    // Handles stay open until the process ends: the objects live while it does.
    CMapped keptFile, section;
    if (mode->keepsFile) {
        const HANDLE file = OpenFileOfSize(backingFile, kKeptFileSize);
        if (file == INVALID_HANDLE_VALUE || !MapFilled(file, kKeptFileSize, nullptr, &keptFile)) return 2;
    }
    if (mode->namedSection) {
        HANDLE file = INVALID_HANDLE_VALUE;
        if (!mode->pagefile) {
            file = OpenFileOfSize(backingFile + ".squat", mode->sectionSize);
            if (file == INVALID_HANDLE_VALUE) return 2;
        }
        if (!MapFilled(file, mode->sectionSize, ("Ox_Map" + base).c_str(), &section)) return 2;
    }
    if (mode->claimKind) {
        const std::string claim = "Ox_Sink" + base;
        const bool isEvent = std::strcmp(mode->claimKind, "event") == 0;
        const HANDLE object = isEvent ? CreateEventA(nullptr, TRUE, FALSE, claim.c_str())
                                      : CreateMutexA(nullptr, FALSE, claim.c_str());
        if (!object || GetLastError() == ERROR_ALREADY_EXISTS) return 2;
    }

    SetEvent(ready);
    if (WaitForSingleObject(check, kCheckMs) != WAIT_OBJECT_0) return 3;
    const bool untouched = (!keptFile.view || Untouched(keptFile)) && (!section.view || Untouched(section));
    return untouched ? 0 : 1;
}
