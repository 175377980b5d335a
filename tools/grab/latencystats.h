// Request-to-ready latencies of a grab and what they add up to.
#pragma once

#include <cstddef>
#include <vector>

class CLatencyStats {
public:
    void Add(double milliseconds) { m_samples.push_back(milliseconds); }
    size_t Count() const { return m_samples.size(); }
    // 0 without samples.
    double Mean() const;
    // Nearest-rank percentile, percent in (0, 100]: the smallest sample that
    // at least percent of all samples do not exceed. 0 without samples.
    double Percentile(double percent) const;

private:
    std::vector<double> m_samples;
};
