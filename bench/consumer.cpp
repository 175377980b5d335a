/*
 * Answers the bench's measuring commands by playing the reader of a channel. RunConsumer opens the
 * control objects the bench has made, creates the channel's events, signals done once, then loops:
 * wait for go, run Measure, signal done. Measure reads its parameters from the shared block and
 * writes its results there, so the block belongs to the consumer between go and done and to the
 * bench otherwise.
 */
#include "consumer.h"

#include <cstring>
#include <vector>

#include "benchsizes.h"
#include "consumercontrol.h"
#include "frameregion.h"
#include "scopedhandle.h"
#include "statistics.h"
#include "stopwatch.h"

namespace {

constexpr DWORD kFrameTimeoutMs = 2000;
// With no go for two minutes the loop in RunConsumer ends, so the process does not linger after a
// bench that died.
constexpr DWORD kCommandTimeoutMs = 120000;

// One window of requests; the results go into the block.
void Measure(ConsumerControlBlock& block, const std::string& mappingName, HANDLE start, HANDLE ready,
             std::vector<BYTE>& copy) {
    // Cleared first, so that the early return below cannot leave the previous window's figures in
    // the block.
    block.frames = 0;
    block.failures = 0;
    block.seconds = 0;
    block.latencyP50 = 0;
    block.latencyP99 = 0;
    block.copyP50 = 0;

    CKernelHandle mapping;
    mapping.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, mappingName.c_str()));
    CMappedView mappedView;
    if (mapping.IsOpen()) mappedView.Reset(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    const BYTE* const view = static_cast<const BYTE*>(mappedView.Get());
    if (!view) {
        block.failures = 1;
        return;
    }
    // Rows are padded to a multiple of four bytes: a width of 641 gives 1282 bytes of pixels and a
    // row of 1284.
    const LONG rowBytes = (block.width * 2 + 3) & ~3;
    const size_t frameBytes = static_cast<size_t>(rowBytes) * block.height;
    // The buffer is kept between windows and only grows; filling it here touches its pages before
    // any copy is timed.
    if (block.mode == kConsumerCopiesOut && copy.size() < frameBytes) copy.assign(frameBytes, 0);

    std::vector<double> latencies, copies;
    latencies.reserve(4096);
    copies.reserve(4096);
    // Each frame: ask, wait for the announcement, take the frame.
    auto takeFrame = [&](double* latency) {
        const double asked = CStopwatch::Now();
        SetEvent(start);
        if (WaitForSingleObject(ready, kFrameTimeoutMs) != WAIT_OBJECT_0) return false;
        if (latency) *latency = CStopwatch::Now() - asked;
        FrameHeader header;
        std::memcpy(&header, view, sizeof header);
        if (header.width != block.width || header.height != block.height) return false;
        if (block.mode == kConsumerCopiesOut) {
            const double started = CStopwatch::Now();
            std::memcpy(copy.data(), view + sizeof header, frameBytes);
            if (latency) copies.push_back(CStopwatch::Now() - started);
        }
        return true;
    };

    for (LONG i = 0; i < block.warmupFrames; ++i) {
        if (!takeFrame(nullptr)) ++block.failures;
    }
    latencies.clear();
    copies.clear();
    CStopwatch window;
    while (window.ElapsedSeconds() < block.windowSeconds) {
        double latency = 0;
        if (!takeFrame(&latency)) {
            ++block.failures;
            // Warm-up failures count here too. A timed-out wait takes 2 s and so outlasts a short
            // window by itself; this limit matters for quick failures such as a header of the
            // wrong size, which would otherwise repeat until the window ends.
            if (block.failures > 3) break;
            continue;
        }
        latencies.push_back(latency);
        ++block.frames;
    }
    block.seconds = window.ElapsedSeconds();
    block.latencyP50 = Percentile(latencies, 0.50);
    block.latencyP99 = Percentile(latencies, 0.99);
    block.copyP50 = Percentile(copies, 0.50);
}

}  // namespace

// Exit code 2 means the control objects could not be opened, 3 that the channel's events could not
// be named or created, 0 a quit command or no command in time.
int RunConsumer(const std::string& controlTag, const std::string& baseName) {
    const ConsumerControlNames names = MakeConsumerControlNames(controlTag);
    CKernelHandle blockMapping, go, done;
    blockMapping.Reset(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, names.block.c_str()));
    go.Reset(OpenEventA(EVENT_ALL_ACCESS, FALSE, names.go.c_str()));
    done.Reset(OpenEventA(EVENT_ALL_ACCESS, FALSE, names.done.c_str()));
    if (!blockMapping.IsOpen() || !go.IsOpen() || !done.IsOpen()) return 2;
    CMappedView blockView;
    blockView.Reset(
        MapViewOfFile(blockMapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ConsumerControlBlock)));
    auto* block = static_cast<ConsumerControlBlock*>(blockView.Get());
    if (!block) return 2;

    // Auto-reset both: each signal of the start event admits one frame, and
    // each wait takes one announcement.
    ChannelObjectNames channel;
    if (!MakeChannelObjectNames(baseName, &channel)) return 3;
    CKernelHandle start, ready;
    start.Reset(CreateEventA(nullptr, FALSE, FALSE, channel.start.c_str()));
    ready.Reset(CreateEventA(nullptr, FALSE, FALSE, channel.ready.c_str()));
    if (!start.IsOpen() || !ready.IsOpen()) return 3;
    SetEvent(done.Get());

    std::vector<BYTE> copy;
    while (WaitForSingleObject(go.Get(), kCommandTimeoutMs) == WAIT_OBJECT_0 &&
           block->command == kConsumerMeasure) {
        Measure(*block, channel.mapping, start.Get(), ready.Get(), copy);
        SetEvent(done.Get());
    }
    return 0;
}
