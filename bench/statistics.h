#pragma once
// Order statistics over the repeats of one measurement.

#include <vector>

struct Summary {
    double median = 0;
    double min = 0;
    double max = 0;
    int repeats = 0;
};

// Median, minimum and maximum; an empty set gives all zero.
Summary Summarize(std::vector<double> values);

// The p-quantile (0..1) by linear interpolation between closest ranks.
double Percentile(std::vector<double> values, double p);

// Straight line y = intercept + slope * x by least squares of the relative
// residuals (weights 1/y^2), so that small and large x count alike; plain
// least squares would let the largest sizes alone decide the intercept.
struct LineFit {
    double intercept = 0;
    double slope = 0;
};
LineFit FitLineRelative(const std::vector<double>& x, const std::vector<double>& y);
