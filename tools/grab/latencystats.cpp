/*
 * Reduces the collected latencies to a mean and nearest-rank percentiles, sorting a copy so the
 * samples keep their order.
 */
#include "latencystats.h"

#include <algorithm>
#include <cmath>

double CLatencyStats::Mean() const {
    if (m_samples.empty()) return 0.0;
    double sum = 0.0;
    for (double sample : m_samples) sum += sample;
    return sum / static_cast<double>(m_samples.size());
}

double CLatencyStats::Percentile(double percent) const {
    if (m_samples.empty()) return 0.0;
    std::vector<double> sorted(m_samples);
    std::sort(sorted.begin(), sorted.end());
    // With 4 samples and percent 90, ceil(3.6) is 4, so index 3 is taken.
    const double rank = std::ceil(percent / 100.0 * static_cast<double>(sorted.size()));
    const size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}
