/*
 * For each frame size and each pair, prepares the buffers, times both sides in turns and adds
 * their times, the ratio and the goal to the report. The goal row bears the same section, case
 * name and size as the ratio row, which is how AddGoalVerdicts finds one from the other.
 */
#include "libyuvbench.h"

#include <string>

#include "benchsizes.h"

namespace {

const char kSection[] = "libyuv";

// The ratio is our time over libyuv's, so 1.0 asks us to be no slower and 0.8 asks for at most
// four fifths of its time.
constexpr double kOneCallGoal = 1.0;
constexpr double kTwoCallGoal = 0.8;

}  // namespace

void RunLibyuvBench(CBenchReport& report, const TimingPlan& plan, const std::vector<CLibyuvPair>& pairs) {
    for (const FrameSize& size : kConversionSizes) {
        for (const CLibyuvPair& pair : pairs) {
            // One pair's buffers at a time: a 4K frame's take some 100 MB.
            const CPairWork work = pair.prepare(size.width, size.height);
            // Both functions are empty when prepare failed; the pair is then noted as left out and
            // the run goes on.
            if (!work.ours || !work.libyuv) {
                report.AddVerdict(std::string("libyuv ") + pair.name + ": no buffers at " +
                                  std::to_string(size.width) + "x" + std::to_string(size.height));
                continue;
            }
            const auto times = TimeInterleaved({{[&](int n) {
                                                    for (int i = 0; i < n; ++i) work.ours();
                                                }},
                                                {[&](int n) {
                                                    for (int i = 0; i < n; ++i) work.libyuv();
                                                }}},
                                               plan);
            const std::string name = pair.name;
            report.AddTimes(kSection, name, size.width, size.height, times[0]);
            report.AddTimes(kSection, std::string("libyuv ") + pair.libyuv, size.width, size.height, times[1]);
            report.Add(kSection, name + "/libyuv", size.width, size.height, "ratio", "x",
                       Summarize(Ratios(times[0], times[1])));
            // The goal is a fixed number stored as the summary of one repeat, so that it fits a
            // report row like any measured figure.
            Summary goal;
            goal.median = goal.min = goal.max = pair.libyuvCalls > 1 ? kTwoCallGoal : kOneCallGoal;
            goal.repeats = 1;
            report.Add(kSection, name + "/libyuv", size.width, size.height, "goal", "x", goal);
        }
    }
}
