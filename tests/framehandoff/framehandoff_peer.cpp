// Plays the consumer in a process of its own, knowing nothing of the library:
//   framehandoff_peer <base name> <created event> <byte count> <output file>
// Creates "Ox_Start" and "Ox_Ready" + base name (auto-reset), asks for a frame
// through the start event, sets the test's created event, waits for the ready
// event, then copies the first byte count bytes of the mapping "Ox_Map" + base
// name into the output file. Exit code 0 on success.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "scopedhandle.h"

namespace {

enum Exit { kDone = 0, kUsage, kEvents, kNoReady, kNoMapping, kNoView, kNoOutput };

// Long enough never to fire in a healthy run; it only keeps a broken run from hanging.
constexpr DWORD kReadyTimeoutMs = 60000;

int Run(int argc, char** argv) {
    if (argc != 5) return kUsage;
    const std::string base = argv[1];
    const DWORD byteCount = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));

    CKernelHandle start;
    CKernelHandle ready;
    CKernelHandle created;
    start.Reset(CreateEventA(nullptr, FALSE, FALSE, ("Ox_Start" + base).c_str()));
    ready.Reset(CreateEventA(nullptr, FALSE, FALSE, ("Ox_Ready" + base).c_str()));
    created.Reset(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]));
    if (!start.IsOpen() || !ready.IsOpen() || !created.IsOpen()) return kEvents;
    SetEvent(start.Get());
    SetEvent(created.Get());
    if (WaitForSingleObject(ready.Get(), kReadyTimeoutMs) != WAIT_OBJECT_0) return kNoReady;

    CKernelHandle mapping;
    mapping.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, ("Ox_Map" + base).c_str()));
    if (!mapping.IsOpen()) return kNoMapping;
    CMappedView view;
    view.Reset(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, byteCount));
    if (!view.Get()) return kNoView;
    CFileHandle output;
    output.Reset(CreateFileA(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!output.IsOpen()) return kNoOutput;
    DWORD written = 0;
    const BOOL ok = WriteFile(output.Get(), view.Get(), byteCount, &written, nullptr);
    return ok && written == byteCount ? kDone : kNoOutput;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
