// Stands in for fltmc.exe in a session run as administrator: it passes the
// elevation probe, and takes away a drive, as elevation leaves out the
// drives that the user mapped. The drive is a link of Wine's dosdevices
// folder: the package test names it in TAVRIN_LOST_DRIVE (N:) and its Unix
// path in TAVRIN_LOST_DRIVE_LINK; /bin/rm removes it, which the runtime
// starts as a Unix program without waiting for it, so the drive is watched
// until it is gone. Exit status 0 once it is, 1 when it stays.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "scopedhandle.h"

int main() {
    const char* drive = std::getenv("TAVRIN_LOST_DRIVE");
    const char* link = std::getenv("TAVRIN_LOST_DRIVE_LINK");
    if (!drive || !link) return 1;
    std::string command = std::string("/bin/rm -f \"") + link + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 1;
    CKernelHandle thread;
    CKernelHandle child;
    thread.Reset(process.hThread);
    child.Reset(process.hProcess);
    const std::string root = std::string(drive) + "\\";
    for (int wait = 0; wait < 1000; ++wait) {
        if (GetFileAttributesA(root.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
        Sleep(10);
    }
    return 1;
}
