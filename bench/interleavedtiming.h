#pragma once
// Times several code paths against each other. Each path runs a calibrated
// number of iterations per repeat, and the paths take turns within every
// repeat, so that a slow phase of the machine hits all of them alike and
// their ratios, taken repeat by repeat, stay meaningful.

#include <functional>
#include <vector>

struct TimedCase {
    // Runs the code path `iterations` times.
    std::function<void(int iterations)> body;
};

struct TimingPlan {
    int repeats = 11;
    // Wall time one repeat of one case should take.
    double repeatSeconds = 0.04;
};

// Per case, the seconds per iteration of each repeat. The calibration and one
// untimed round before the first repeat serve as warm-up.
std::vector<std::vector<double>> TimeInterleaved(const std::vector<TimedCase>& cases,
                                                 const TimingPlan& plan);

// Element-wise a[i] / b[i].
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b);
