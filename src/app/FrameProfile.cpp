/*
 * Turns recorded zones into milliseconds per zone name and frame. AddFrame passes a range of
 * records to AddZone, which sums them into the current row; EndFrame then files that row into a
 * ring of recent frames and, when the whole run is kept, into one growing series per column. The
 * mean queries read the ring, Summarize the series. The index Intern gives a name is its column in
 * both.
 */
#include "app/FrameProfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace app {

namespace {
double Percentile(std::vector<float> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // Nearest rank, as FrameStats reports its p99.
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    // Ranks count from 1: for 150 values, p = 99 gives 148.5, so rank 149 and index 148. Rank 0
    // takes the smallest value.
    return values[rank == 0 ? 0 : rank - 1];
}

double Median(std::vector<float> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (double(values[n / 2 - 1]) + values[n / 2]) / 2.0;
}
}  // namespace

int FrameProfile::Intern(const char* name) {
    for (size_t i = 0; i < m_zoneCount; ++i) {
        // The same literal may sit at different addresses in different translation units.
        if (m_names[i] == name || std::strcmp(m_names[i], name) == 0) {
            return static_cast<int>(i);
        }
    }
    if (m_zoneCount == MaxZones) {
        // With the table full the name gets no column: AddZone drops its time, though at depth 0
        // it still counts toward the frame.
        return -1;
    }
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    m_names[m_zoneCount] = name;
    if (m_keepRun) {
        // A zone first seen now took no time in the frames before.
        m_run[m_zoneCount].assign(m_frames, 0.0f);
    }
    return static_cast<int>(m_zoneCount++);
}

int FrameProfile::ZoneIndex(const char* name) const {
    for (size_t i = 0; i < m_zoneCount; ++i) {
        if (std::strcmp(m_names[i], name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void FrameProfile::AddFrame(const engine::ZoneRecorder& recorder, uint64_t from, uint64_t to) {
    // Clamps to the records the recorder still holds. The range may become empty, and the frame is
    // still ended.
    to = std::min(to, recorder.Written());
    from = std::max(from, recorder.Oldest());
    // Names new in this frame are taken in the order their zones began, so that a table lists
    // a zone before the zones inside it. Only the first frames have any.
    std::vector<engine::ZoneRecorder::Record> fresh;
    for (uint64_t n = from; n < to; ++n) {
        if (ZoneIndex(recorder.At(n).name) < 0) {
            fresh.push_back(recorder.At(n));
        }
    }
    std::sort(fresh.begin(), fresh.end(),
              [](const auto& a, const auto& b) { return a.begin < b.begin; });
    for (const auto& r : fresh) {
        Intern(r.name);
    }
    const double msPerTick = recorder.NanosecondsPerTick() * 1e-6;
    for (uint64_t n = from; n < to; ++n) {
        const engine::ZoneRecorder::Record& r = recorder.At(n);
        AddZone(r.name, r.depth, static_cast<double>(r.end - r.begin) * msPerTick);
    }
    EndFrame();
}

void FrameProfile::AddZone(const char* name, uint32_t depth, double ms) {
    if (int zone = Intern(name); zone >= 0) {
        m_current[static_cast<size_t>(zone)] += static_cast<float>(ms);
    }
    // Only outermost zones add to the frame total, as a nested zone's time lies within its
    // parent's: 10 ms holding a 4 ms zone makes 10, not 14.
    if (depth == 0) {
        m_current[FrameColumn] += static_cast<float>(ms);
    }
}

void FrameProfile::EndFrame() {
    m_recent[m_frames % RecentFrames] = m_current;
    ++m_frames;
    if (m_keepRun) {
        for (size_t c = 0; c < m_zoneCount; ++c) {
            m_run[c].push_back(m_current[c]);
        }
        m_run[FrameColumn].push_back(m_current[FrameColumn]);
    }
    m_current = Row{};
}

double FrameProfile::Recent(size_t column, size_t framesAgo) const {
    if (framesAgo >= m_frames || framesAgo >= RecentFrames) {
        return 0;
    }
    // The newest finished frame is number m_frames - 1: after 5 frames, framesAgo = 1 reads frame
    // 3, wrapped to the ring's size.
    return m_recent[(m_frames - 1 - framesAgo) % RecentFrames][column];
}

double FrameProfile::MeanOf(size_t column, size_t frames) const {
    // Frames that have not happened yet stay out of the divisor, so early means are not pulled
    // toward zero.
    frames = std::min({frames, m_frames, RecentFrames});
    if (frames == 0) {
        return 0;
    }
    double sum = 0;
    for (size_t i = 0; i < frames; ++i) {
        sum += Recent(column, i);
    }
    return sum / static_cast<double>(frames);
}

double FrameProfile::FrameMs(size_t framesAgo) const {
    return Recent(FrameColumn, framesAgo);
}

double FrameProfile::ZoneMs(size_t zone, size_t framesAgo) const {
    // An index without a zone, such as ZoneIndex's -1 converted to size_t, reads as 0.
    return zone < m_zoneCount ? Recent(zone, framesAgo) : 0;
}

double FrameProfile::MeanFrameMs(size_t frames) const {
    return MeanOf(FrameColumn, frames);
}

double FrameProfile::MeanZoneMs(size_t zone, size_t frames) const {
    return zone < m_zoneCount ? MeanOf(zone, frames) : 0;
}

std::vector<FrameProfile::Summary> FrameProfile::Summarize() const {
    std::vector<Summary> out;
    if (!m_keepRun || m_frames == 0) {
        return out;
    }
    auto summarize = [&](std::string name, const std::vector<float>& series) {
        Summary s;
        s.name = std::move(name);
        s.median = Median(series);
        s.p99 = Percentile(series, 99);
        s.max = series.empty() ? 0 : *std::max_element(series.begin(), series.end());
        out.push_back(std::move(s));
    };
    // The total gets its own entry only when no zone is called frame, so that name is listed once.
    if (ZoneIndex("frame") < 0) {
        summarize("frame", m_run[FrameColumn]);
    }
    for (size_t c = 0; c < m_zoneCount; ++c) {
        summarize(m_names[c], m_run[c]);
    }
    return out;
}

}  // namespace app
