/*
 * Finds an iteration count for each case, runs each once untimed, then measures them in turns. The
 * counts stay fixed over all repeats, so the figures of one case are comparable, and entry r of
 * each result comes from the same round, which is what makes element-wise ratios meaningful.
 */
#include "interleavedtiming.h"

#include <algorithm>

#include "stopwatch.h"

namespace {

double TimeIterations(const TimedCase& timed, int iterations) {
    CStopwatch watch;
    timed.body(iterations);
    return watch.ElapsedSeconds();
}

// Doubles the iteration count until one run lasts a tenth of a repeat, then
// scales it to a whole repeat.
int Calibrate(const TimedCase& timed, double repeatSeconds) {
    int iterations = 1;
    for (;;) {
        const double seconds = TimeIterations(timed, iterations);
        // The cap ends the doubling for a body too short to measure, well before int overflows.
        if (seconds >= repeatSeconds / 10 || iterations >= (1 << 26)) {
            const double perIteration = seconds / iterations;
            // With repeatSeconds 0.04, the search ends at 0.004 s or more: 1024 iterations in
            // 0.005 s give 0.04 / (0.005 / 1024) = 8192. The result is kept between 1 and 2^28, so
            // a slow body still runs once.
            const double wanted = perIteration > 0 ? repeatSeconds / perIteration : iterations;
            return std::max(1, static_cast<int>(std::min(wanted, double(1 << 28))));
        }
        iterations *= 2;
    }
}

}  // namespace

std::vector<std::vector<double>> TimeInterleaved(const std::vector<TimedCase>& cases,
                                                 const TimingPlan& plan) {
    std::vector<int> iterations;
    for (const TimedCase& timed : cases) iterations.push_back(Calibrate(timed, plan.repeatSeconds));
    for (size_t c = 0; c < cases.size(); ++c) TimeIterations(cases[c], iterations[c]);

    std::vector<std::vector<double>> perIteration(cases.size());
    for (int r = 0; r < plan.repeats; ++r) {
        // Alternate the order, so that no case always runs right after another.
        for (size_t k = 0; k < cases.size(); ++k) {
            // With three cases, even repeats run 0, 1, 2 and odd ones 2, 1, 0; results still go to
            // the case's own list.
            const size_t c = r % 2 ? cases.size() - 1 - k : k;
            perIteration[c].push_back(TimeIterations(cases[c], iterations[c]) / iterations[c]);
        }
    }
    return perIteration;
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    // A zero divisor gives 0, and the longer list's surplus is ignored.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(b[i] != 0 ? a[i] / b[i] : 0);
    return r;
}
