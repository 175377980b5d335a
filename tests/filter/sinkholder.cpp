// A sink in its own process, as a second host would run one: it names the
// channel, runs a graph whose source tags its frames, reports both results
// and then holds the channel until it is ended (or a bounded time passes).
//
// Usage: filter_sinkholder CHANNEL WIDTH HEIGHT SOURCE REPORTED_EVENT
// Writes the results of SetFileName and of IMediaControl::Run (a refusal it
// queued included, CSinkGraph::RunAndTakeRefusal) as two hexadecimal
// words to the file CHANNEL.holder, then sets REPORTED_EVENT. SOURCE is the
// number its source tags its frames with (sourcetag.h).

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "scopedhandle.h"
#include "sinkgraph.h"
#include "sourcetag.h"
#include "videotype.h"

namespace {

// Long enough never to end a healthy test; it only keeps a lost holder from staying.
const DWORD kHoldMs = 120000;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    const std::string channel = argv[1];
    const std::wstring wideChannel(channel.begin(), channel.end());
    const CMediaType type = MakeYuy2Type(std::atol(argv[2]), std::atol(argv[3]));
    CKernelHandle reported;
    reported.Reset(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[5]));
    if (!reported.IsOpen() || FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 2;

    HRESULT named = E_FAIL;
    HRESULT ran = E_FAIL;
    {
        TestSourceConfig config;
        config.frameLimit = -1;
        config.frameIntervalMs = 2;
        config.filler = TagFramesWithSource(std::atol(argv[4]));
        CSinkGraph graph;
        if (SUCCEEDED(graph.Build(type, config)) && SUCCEEDED(graph.Connect(&type))) {
            named = graph.FileSink()->SetFileName(wideChannel.c_str(), &type);
            ran = graph.RunAndTakeRefusal();
        }
        if (FILE* out = std::fopen((channel + ".holder").c_str(), "w")) {
            std::fprintf(out, "%08lX %08lX\n", static_cast<unsigned long>(named), static_cast<unsigned long>(ran));
            std::fclose(out);
        }
        SetEvent(reported.Get());
        if (named == S_OK && ran == S_OK) Sleep(kHoldMs);
    }
    CoUninitialize();
    return 0;
}
