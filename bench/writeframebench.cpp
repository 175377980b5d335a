#include "writeframebench.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "benchsizes.h"
#include "framechannel.h"
#include "frameregion.h"
#include "framewriter.h"
#include "yuy2format.h"

namespace {

const char kSection[] = "writeframe";

// The times of one size in seconds, one entry a repeat. AddFit picks one of the two vectors
// through a member pointer.
struct SizeTimes {
    FrameSize size;
    double bytes;
    std::vector<double> writeFrame;
    std::vector<double> memcpyRows;
};

// A page-aligned frame buffer like the allocator's, every page touched.
class CSourceFrame {
public:
    explicit CSourceFrame(size_t bytes)
        : m_data(static_cast<BYTE*>(
              VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {
        // Pages from VirtualAlloc get their memory at first touch; writing them here keeps those
        // page faults out of the timed copies. After a failed allocation m_data stays null, which
        // the caller tests through Data().
        if (m_data)
            for (size_t i = 0; i < bytes; ++i) m_data[i] = static_cast<BYTE>(i * 7 + (i >> 12));
    }
    ~CSourceFrame() {
        // MEM_RELEASE requires the size 0 and the address VirtualAlloc returned.
        if (m_data) VirtualFree(m_data, 0, MEM_RELEASE);
    }
    CSourceFrame(const CSourceFrame&) = delete;
    CSourceFrame& operator=(const CSourceFrame&) = delete;

    const BYTE* Data() const { return m_data; }

private:
    BYTE* const m_data;
};

void AddTimes(CBenchReport& report, const char* caseName, const FrameSize& size, double bytes,
              const std::vector<double>& seconds) {
    std::vector<double> micros, gigabytes;
    for (double s : seconds) {
        micros.push_back(s * 1e6);
        // 614400 bytes in 100 us give 6.144 GB/s.
        gigabytes.push_back(bytes / s / 1e9);
    }
    report.Add(kSection, caseName, size.width, size.height, "time", "us", Summarize(micros));
    report.Add(kSection, caseName, size.width, size.height, "bandwidth", "GB/s",
               Summarize(gigabytes));
}

// Repeat r of every size gives one fit; the summary runs over the repeats.
void AddFit(CBenchReport& report, const char* caseName, const std::vector<SizeTimes>& sizes,
            std::vector<double> SizeTimes::*times) {
    std::vector<double> fixed, perByte, asymptote;
    // The first size sets the number of repeats, so every other size must have at least as many
    // entries.
    const size_t repeats = sizes.empty() ? 0 : (sizes.front().*times).size();
    for (size_t r = 0; r < repeats; ++r) {
        std::vector<double> x, y;
        for (const SizeTimes& s : sizes) {
            x.push_back(s.bytes);
            y.push_back((s.*times)[r]);
        }
        const LineFit fit = FitLineRelative(x, y);
        fixed.push_back(fit.intercept * 1e9);
        perByte.push_back(fit.slope * 1e12);
        // The bandwidth once the fixed cost no longer matters: a slope of 1e-10 s per byte is 100
        // ps/B, or 10 GB/s. Noise can make the slope zero or negative, which has no bandwidth and
        // is entered as 0.
        asymptote.push_back(fit.slope > 0 ? 1e-9 / fit.slope : 0);
    }
    report.Add(kSection, caseName, 0, 0, "fixed cost", "ns", Summarize(fixed));
    report.Add(kSection, caseName, 0, 0, "per-byte cost", "ps/B", Summarize(perByte));
    report.Add(kSection, caseName, 0, 0, "per-byte bandwidth", "GB/s", Summarize(asymptote));
}

}  // namespace

void RunWriteFrameBench(CBenchReport& report, const TimingPlan& plan) {
    std::vector<FrameSize> sizes = {kFixedCostProbe};
    sizes.insert(sizes.end(), std::begin(kWriteFrameSizes), std::end(kWriteFrameSizes));
    std::vector<SizeTimes> measured;
    for (const FrameSize& size : sizes) {
        CYuy2Format format(size.width, size.height);
        const LONG bytes = format.FrameBytes();
        const std::wstring name = MakeChannelName(L"wf");

        // As the sink lays frames: its writer, handed the channel's view.
        CFrameChannel channel;
        CFrameWriter writer;
        HRESULT hr = channel.SetChannelName(name.c_str());
        if (SUCCEEDED(hr)) hr = writer.SetFrameFormat(format.MediaType());
        if (SUCCEEDED(hr)) hr = channel.OpenChannel(writer.RegionSize());
        writer.AttachView(channel.View(), channel.ViewSize());
        CSourceFrame source(bytes);
        BYTE* const view = channel.View();
        if (FAILED(hr) || !view || !source.Data() ||
            channel.ViewSize() < sizeof(FrameHeader) + static_cast<SIZE_T>(bytes)) {
            report.AddVerdict("writeframe " + std::to_string(size.width) + "x" +
                              std::to_string(size.height) + ": channel could not be opened");
            channel.DeleteBackingFile();
            continue;
        }

        const BYTE* const src = source.Data();
        BYTE* const rows = view + sizeof(FrameHeader);
        volatile HRESULT lastResult = S_OK;
        std::vector<TimedCase> cases = {
            {[&](int n) {
                 for (int i = 0; i < n; ++i) lastResult = writer.WriteFrame(src, bytes);
             }},
            {[&](int n) {
                 for (int i = 0; i < n; ++i) std::memcpy(rows, src, bytes);
             }},
            {[&](int n) {
                 for (int i = 0; i < n; ++i) std::memcpy(view, src, bytes);
             }},
        };
        const auto times = TimeInterleaved(cases, plan);

        // The last operation was a memcpy; one more frame checks what
        // WriteFrame laid.
        lastResult = writer.WriteFrame(src, bytes);
        FrameHeader header;
        std::memcpy(&header, view, sizeof header);
        const bool laid = lastResult == S_OK && header.dataLength == bytes &&
                          header.width == size.width && header.height == size.height &&
                          std::memcmp(rows, src, bytes) == 0;
        if (!laid)
            report.AddVerdict("writeframe " + std::to_string(size.width) + "x" +
                              std::to_string(size.height) + ": WriteFrame did not lay the frame");

        AddTimes(report, "WriteFrame", size, bytes, times[0]);
        AddTimes(report, "memcpy", size, bytes, times[1]);
        AddTimes(report, "memcpy aligned", size, bytes, times[2]);
        report.Add(kSection, "WriteFrame/memcpy", size.width, size.height, "ratio", "x",
                   Summarize(Ratios(times[0], times[1])));
        measured.push_back(SizeTimes{size, double(bytes), times[0], times[1]});

        writer.DetachView();
        channel.CloseChannel();
        channel.DeleteBackingFile();
    }
    AddFit(report, "WriteFrame fit", measured, &SizeTimes::writeFrame);
    AddFit(report, "memcpy fit", measured, &SizeTimes::memcpyRows);
}
