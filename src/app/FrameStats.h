#pragma once

#include <string>
#include <vector>

#include "engine/Result.h"

namespace app {

// Wall-clock frame durations of a window run, summarised on exit.
class FrameStats {
public:
    void Add(double milliseconds) { m_samples.push_back(milliseconds); }
    size_t Count() const { return m_samples.size(); }

    // Nearest-rank percentile, p in [0, 100]; 0 for no samples. Median is the mean of the two
    // middle samples of an even count.
    double Median() const;
    double Percentile(double p) const;

    // "frames: N, median: X ms, p99: Y ms"
    std::string Summary() const;
    // Every sample in milliseconds, one a line, oldest first.
    engine::Status Write(const std::string& path) const;

private:
    std::vector<double> m_samples;
};

}  // namespace app
