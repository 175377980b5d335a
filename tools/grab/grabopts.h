// tavrin-grab's command line.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tavrinconsumer.h"

enum class CSourceKind { Pattern, File, Device };

struct CGrabOptions {
    CSourceKind source = CSourceKind::Pattern;
    std::wstring file;    // --file: any file the runtime can play
    std::wstring device;  // --device: a video capture device's friendly name
    bool listFormats = false;  // --list-formats: the device's formats printed, nothing grabbed
    std::wstring module;  // --module: Tavrin.ax loaded without registration
    std::wstring outDir = L"tavrin-frames";
    bool writePictures = true;  // PNG files into outDir: unless only streams are asked for
    std::wstring y4mPath;  // --y4m: a YUV4MPEG2 stream, "-" for standard output; empty for none
    std::wstring rawPath;  // --raw: the bare YUY2 frames, likewise
    bool overwrite = false;  // --overwrite, -y: an earlier run's output replaced, not refused
    // --size and --fps: the built-in source's, or the device format's to choose.
    LONG width = 640;
    LONG height = 480;
    double fps = 30.0;  // 0 delivers one frame per request (built-in source only)
    bool sizeGiven = false;
    bool fpsGiven = false;
    // 0: until the end, Ctrl+C or the window closing; so unless given with
    // --view or a stream, 10 otherwise.
    unsigned long frames = 10;
    DWORD everyMs = 0;
    DWORD timeoutMs = 5000;
    bool readerProcess = false;
    bool view = false;  // --view: frames shown in a window, no files written
    bool help = false;

    // The reader process's own arguments, given by the process that starts it.
    bool readerChild = false;
    std::string childBaseName;
    TavrinLayout childLayout = {sizeof(TavrinLayout), 0, 0, 0};
    DWORD parentProcessId = 0;
    std::string advanceEventName;  // signalled after each request; empty for live sources
    ULONG_PTR shareCount = 0;      // CReaderShare's inherited handles
    ULONG_PTR shareStop = 0;
};

// The exit statuses, as the usage gives them.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStreamClosed = 3;

// Parses argv[1..argc-1]. false with a one-line error for anything wrong.
bool ParseGrabOptions(const std::vector<std::wstring>& args, CGrabOptions& options,
                      std::string& error);

// The text --help prints.
const char* GrabUsage();
