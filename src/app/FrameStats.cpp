/*
 * Works out the median, a nearest-rank percentile, a summary line and a text file from the
 * collected frame times. Both statistics sort a copy, so the samples stay in the order they were
 * added, which Write puts out.
 */
#include "app/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

double FrameStats::Median() const {
    if (m_samples.empty()) {
        return 0;
    }
    std::vector<double> s = m_samples;
    std::sort(s.begin(), s.end());
    size_t n = s.size();
    return n % 2 == 1 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2.0;
}

double FrameStats::Percentile(double p) const {
    if (m_samples.empty()) {
        return 0;
    }
    std::vector<double> s = m_samples;
    std::sort(s.begin(), s.end());
    p = std::clamp(p, 0.0, 100.0);
    // Nearest rank: the smallest sample with at least p% of the samples at or below it.
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(s.size())));
    // Ten samples at p = 99 give rank 10, so index 9; p = 0 gives rank 0 and takes the smallest.
    return s[rank == 0 ? 0 : rank - 1];
}

std::string FrameStats::Summary() const {
    char line[128];
    std::snprintf(line, sizeof line, "frames: %zu, median: %.2f ms, p99: %.2f ms", Count(),
                  Median(), Percentile(99));
    return line;
}

engine::Status FrameStats::Write(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        return engine::Error{"cannot write " + path};
    }
    bool ok = true;
    for (double ms : m_samples) {
        ok = std::fprintf(f, "%.3f\n", ms) > 0 && ok;
    }
    // Buffered lines may fail only here; fclose stands first so that it runs even after a failed
    // line.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        return engine::Error{"cannot write " + path};
    }
    return {};
}

}  // namespace app
