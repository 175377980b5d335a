// tavrin-grab: grabs frames through the Tavrin sink and writes them as PNG
// files, or as a stream for a program downstream.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "consolebreak.h"
#include "consoletext.h"
#include "errortext.h"
#include "framefeed.h"
#include "grabopts.h"
#include "grabsession.h"
#include "readerprocess.h"

int main() {
    // First, so that a Ctrl+C as the process starts ends the run as asked
    // rather than the process, with nothing said.
    const CConsoleBreak consoleBreak;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> args;
    for (int i = 1; argv && i < count; ++i) args.emplace_back(argv[i]);
    if (argv) LocalFree(argv);

    CGrabOptions options;
    std::string error;
    if (!ParseGrabOptions(args, options, error)) {
        WriteText(stderr, "tavrin-grab: error: " + error + "\n");
        return kExitUsage;
    }
    if (options.help) {
        WriteText(stdout, GrabUsage());
        return 0;
    }
    if (options.readerChild) return RunReaderChild(options);

    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr)) {
        WriteText(stderr, FormatText("tavrin-grab: error: cannot initialise COM (0x%08lX)\n",
                                     static_cast<unsigned long>(hr)));
        return kExitFailed;
    }
    int status = 0;
    if (options.listFormats) {
        status = ListDeviceFormats(options);
    } else {
        CGrabSession session(options);
        status = session.Run();
    }
    CoUninitialize();
    return status;
}
