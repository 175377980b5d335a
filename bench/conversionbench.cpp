/*
 * Times pixel conversions next to a plain memcpy of a same-sized YUY2 frame and reports times,
 * ratios and goals. Each case's prepare function builds its buffers and returns a callable that
 * owns them; RunConversionBench wraps the callables into loops, hands them to TimeInterleaved
 * together with the memcpy, and turns the results into rows. A size or case whose buffers cannot
 * be made is noted as a verdict and skipped, so the others still run.
 */
#include "conversionbench.h"

#include <cstring>
#include <memory>
#include <string>

#include "pagebytes.h"
#include "tavrinconsumer.h"

namespace {

const char kSection[] = "conversion";

// bytes of a pattern on a page of their own (pagebytes.h); false when
// memory is short.
bool FillPattern(CPageBytes& data, size_t bytes) {
    data.Assign(bytes);
    if (!data.Data()) return false;
    // The i >> 12 term makes neighbouring 4096-byte blocks differ: i * 7 alone is 0 modulo 256 at
    // i = 4096 and would repeat, while with the term byte 0 is 0 and byte 4096 is 1.
    for (size_t i = 0; i < bytes; ++i) data.Data()[i] = static_cast<BYTE>(i * 7 + (i >> 12));
    return true;
}

// A YUY2 frame as TavrinWaitFrame hands it over, and its conversion into
// format with rows as tight as the format allows.
template <uint32_t format, int32_t pixelBytesTimesTwo>
ConversionWork PrepareConsumerConversion(const FrameSize& size) {
    // Held by shared_ptr because std::function needs a copyable callable: its copies share these
    // buffers, and the last one frees them. frame.pixels points into source, so the two must live
    // equally long.
    struct Buffers {
        CPageBytes source, destination;
        TavrinFrame frame = {sizeof(TavrinFrame)};
    };
    auto buffers = std::make_shared<Buffers>();
    if (!FillPattern(buffers->source, static_cast<size_t>(size.width) * size.height * 2)) return {};
    TavrinFrame& frame = buffers->frame;
    frame.width = size.width;
    frame.height = size.height;
    frame.rowBytes = size.width * 2;
    frame.dataLength = frame.rowBytes * size.height;
    frame.pixels = buffers->source.Data();
    // At a width of 640 the factor 8 gives a stride of 2560 bytes, 6 gives 1920 and 2 gives 640.
    const int32_t stride = size.width * pixelBytesTimesTwo / 2;
    uint64_t bytes = 0;
    if (TavrinGetConvertedBytes(&frame, format, stride, &bytes) != TAVRIN_OK) return {};
    buffers->destination.Assign(static_cast<size_t>(bytes));
    if (!buffers->destination.Data()) return {};
    return [buffers, stride] {
        TavrinConvertFrame(&buffers->frame, format, buffers->destination.Data(), stride,
                           buffers->destination.Size());
    };
}

constexpr double kConsumerGoal = 2.0;

}  // namespace

std::vector<ConversionCase> ConsumerConversionCases() {
    return {
        {"to BGRA32", kNoMemcpyGoal, PrepareConsumerConversion<TAVRIN_FORMAT_BGRA32, 8>},
        {"to BGR24", kNoMemcpyGoal, PrepareConsumerConversion<TAVRIN_FORMAT_BGR24, 6>},
        {"to RGB24", kNoMemcpyGoal, PrepareConsumerConversion<TAVRIN_FORMAT_RGB24, 6>},
        {"to GRAY8", kConsumerGoal, PrepareConsumerConversion<TAVRIN_FORMAT_GRAY8, 2>},
        {"to NV12", kConsumerGoal, PrepareConsumerConversion<TAVRIN_FORMAT_NV12, 2>},
        {"to I420", kConsumerGoal, PrepareConsumerConversion<TAVRIN_FORMAT_I420, 2>},
        {"to I422", kConsumerGoal, PrepareConsumerConversion<TAVRIN_FORMAT_I422, 2>},
    };
}

void RunConversionBench(CBenchReport& report, const TimingPlan& plan, const std::vector<ConversionCase>& cases) {
    for (const FrameSize& size : kConversionSizes) {
        const size_t frameBytes = static_cast<size_t>(size.width) * size.height * 2;
        CPageBytes source, copy;
        copy.Assign(frameBytes);
        if (!FillPattern(source, frameBytes) || !copy.Data()) {
            report.AddVerdict("conversion: no buffers for the memcpy at " + std::to_string(size.width) + "x" +
                              std::to_string(size.height));
            continue;
        }
        // The memcpy goes first, so times[0] is the baseline and measured[i] belongs to times[i +
        // 1]. A skipped case enters neither list, which keeps the two in step.
        std::vector<TimedCase> timed = {{[&](int n) {
            for (int i = 0; i < n; ++i) std::memcpy(copy.Data(), source.Data(), frameBytes);
        }}};
        std::vector<const ConversionCase*> measured;
        for (const ConversionCase& c : cases) {
            ConversionWork work = c.prepare(size);
            if (!work) {
                report.AddVerdict(std::string("conversion ") + c.name + ": no buffers at " +
                                  std::to_string(size.width) + "x" + std::to_string(size.height));
                continue;
            }
            // Capturing work by value keeps the case's buffers alive for as long as timed holds
            // the loop.
            timed.push_back({[work](int n) {
                for (int i = 0; i < n; ++i) work();
            }});
            measured.push_back(&c);
        }
        const auto times = TimeInterleaved(timed, plan);
        report.AddTimes(kSection, "memcpy", size.width, size.height, times[0]);
        for (size_t i = 0; i < measured.size(); ++i) {
            const std::string name = measured[i]->name;
            report.AddTimes(kSection, name, size.width, size.height, times[i + 1]);
            report.Add(kSection, name + "/memcpy", size.width, size.height, "ratio", "x",
                       Summarize(Ratios(times[i + 1], times[0])));
            // Without a goal row, CheckGoals lists the ratio as information instead.
            if (measured[i]->goal == kNoMemcpyGoal) continue;
            Summary goal;
            // A goal is a fixed figure, so it is stored as a summary without spread: 2.0 becomes
            // median, minimum and maximum alike.
            goal.median = goal.min = goal.max = measured[i]->goal;
            goal.repeats = 1;
            report.Add(kSection, name + "/memcpy", size.width, size.height, "goal", "x", goal);
        }
    }
}
