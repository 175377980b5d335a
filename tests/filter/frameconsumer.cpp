// A consumer in its own process, as the capture component would be: it opens
// the channel's events and mapping by name, asks for frames one at a time,
// checks each, and writes the index of each frame to a result file.
//
// Usage: filter_frameconsumer CHANNEL FRAMES WIDTH HEIGHT RESULTFILE
// Exit code 0 when every frame came and was undamaged.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "regionframe.h"
#include "scopedhandle.h"

namespace {

const DWORD kFrameTimeoutMs = 20000;

int Fail(FILE* out, const std::string& why) {
    std::fprintf(out, "error %s\n", why.c_str());
    std::fclose(out);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    const std::string channel = argv[1];
    const int frames = std::atoi(argv[2]);
    const LONG width = std::atol(argv[3]);
    const LONG height = std::atol(argv[4]);
    FILE* out = std::fopen(argv[5], "w");
    if (!out || channel.size() < 4) return 2;

    const std::string base = channel.substr(0, channel.size() - 4);
    CKernelHandle start;
    CKernelHandle ready;
    CKernelHandle mapping;
    start.Reset(OpenEventA(EVENT_ALL_ACCESS, FALSE, ("Ox_Start" + base).c_str()));
    ready.Reset(OpenEventA(EVENT_ALL_ACCESS, FALSE, ("Ox_Ready" + base).c_str()));
    mapping.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, ("Ox_Map" + base).c_str()));
    if (!start.IsOpen() || !ready.IsOpen() || !mapping.IsOpen()) return Fail(out, "cannot open the channel's objects");
    CMappedView view;
    view.Reset(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    const BYTE* region = static_cast<const BYTE*>(view.Get());
    if (!region) return Fail(out, "cannot map the region");

    for (int i = 0; i < frames; ++i) {
        SetEvent(start.Get());
        if (WaitForSingleObject(ready.Get(), kFrameTimeoutMs) != WAIT_OBJECT_0)
            return Fail(out, "no frame " + std::to_string(i));
        LONG index = -1;
        std::string why;
        if (!ReadRegionFrame(region, width, height, &index, &why))
            return Fail(out, "frame " + std::to_string(i) + ": " + why);
        std::fprintf(out, "%ld\n", static_cast<long>(index));
    }
    std::fclose(out);
    return 0;
}
