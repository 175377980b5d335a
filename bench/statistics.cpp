/*
 * Reduces sets of measured values to a summary, a quantile or a weighted line; input too small to
 * work on gives zeros. The sorting functions take their values by copy, so the caller's order
 * stays.
 */
#include "statistics.h"

#include <algorithm>
#include <cmath>

Summary Summarize(std::vector<double> values) {
    Summary s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    s.repeats = static_cast<int>(n);
    return s;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // A fractional index: four values and p = 0.5 give 1.5, halfway between the second and third.
    // At p = 1 the clamp on high keeps it inside the set.
    const double rank = p * static_cast<double>(values.size() - 1);
    const size_t low = static_cast<size_t>(std::floor(rank));
    const size_t high = std::min(low + 1, values.size() - 1);
    const double fraction = rank - static_cast<double>(low);
    return values[low] + (values[high] - values[low]) * fraction;
}

LineFit FitLineRelative(const std::vector<double>& x, const std::vector<double>& y) {
    LineFit fit;
    const size_t n = std::min(x.size(), y.size());
    if (n < 2) return fit;
    double sw = 0, sx = 0, sy = 0;
    for (size_t i = 0; i < n; ++i) {
        // The weight 1/y^2 needs a positive y; one other value leaves the whole fit zero.
        if (y[i] <= 0) return fit;
        const double w = 1 / (y[i] * y[i]);
        sw += w;
        sx += w * x[i];
        sy += w * y[i];
    }
    const double mx = sx / sw, my = sy / sw;
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 1 / (y[i] * y[i]);
        sxy += w * (x[i] - mx) * (y[i] - my);
        sxx += w * (x[i] - mx) * (x[i] - mx);
    }
    // With all x equal no slope is defined.
    if (sxx == 0) return fit;
    fit.slope = sxy / sxx;
    fit.intercept = my - fit.slope * mx;
    return fit;
}
