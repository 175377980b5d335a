/*
 * Plays the consumer against a running sink and stops at the first frame that is wrong. The region
 * is opened and measured once, before the loop, so that later reads of the rows stay inside the
 * mapping. Each frame carries its own number, from which the expected picture is rebuilt, so the
 * check need not know which source frame the sink will hand over.
 */
#include "framecheck.h"

#include <vector>

#include "frameregion.h"
#include "testframe.h"

namespace {

// Long enough never to fire in a healthy run; it only keeps a broken run from hanging.
const DWORD kFrameTimeoutMs = 20000;

// Counts whole pages, so it can exceed the size asked for at creation; a failed query gives 0,
// which the caller treats as too small.
SIZE_T MappedBytes(const void* view) {
    MEMORY_BASIC_INFORMATION info = {};
    return VirtualQuery(view, &info, sizeof info) ? info.RegionSize : 0;
}

}  // namespace

bool CheckStreamedFrames(const CConsumerEvents& events, const std::wstring& channelName, LONG width,
                         LONG height, int count, std::string* pError) {
    const std::string base = BaseNameOf(channelName);
    if (!events.Valid()) {
        *pError = "the channel's events " + base + " do not exist";
        return false;
    }
    CRegionView region;
    if (!region.Open(channelName)) {
        *pError = "cannot open the mapping Ox_Map" + base + ": error " + std::to_string(GetLastError());
        return false;
    }
    // For 320 x 240 this is 153600 bytes, with the header on top.
    const long bytes = width * 2 * height;
    if (MappedBytes(region.Data()) < sizeof(FrameHeader) + static_cast<SIZE_T>(bytes)) {
        *pError = "the mapping holds " + std::to_string(MappedBytes(region.Data())) + " bytes, fewer than a frame";
        return false;
    }
    std::vector<BYTE> expected(static_cast<size_t>(bytes));
    LONG previous = -1;
    for (int i = 0; i < count; ++i) {
        const std::string which = "frame " + std::to_string(i + 1) + " of " + std::to_string(count);
        if (!events.RequestFrame(kFrameTimeoutMs)) {
            *pError = which + ": not ready within " + std::to_string(kFrameTimeoutMs) + " ms";
            return false;
        }
        const FrameHeader header = region.Header();
        if (header.dataLength != bytes || header.width != width || header.height != height) {
            *pError = which + ": header " + std::to_string(header.dataLength) + ", " +
                      std::to_string(header.width) + " x " + std::to_string(header.height) + ", expected " +
                      std::to_string(bytes) + ", " + std::to_string(width) + " x " + std::to_string(height);
            return false;
        }
        LONG index = -1;
        // The first four bytes of the rows hold the frame number; if they are damaged, the picture
        // built from them should not match the rest.
        CopyMemory(&index, region.Rows(), sizeof index);
        FillTestFrame(expected.data(), bytes, index);
        for (long at = 0; at < bytes; ++at) {
            if (region.Rows()[at] != expected[at]) {
                *pError = which + " (source frame " + std::to_string(index) + "): byte " + std::to_string(at) +
                          " of the rows differs";
                return false;
            }
        }
        // Starting from -1 lets frame 0 pass. Skipped frames are fine, a repeat is not: 0, 3, 4
        // passes, 3, 3 fails.
        if (index <= previous) {
            *pError = which + ": source frame " + std::to_string(index) + " after " + std::to_string(previous);
            return false;
        }
        previous = index;
    }
    return true;
}
