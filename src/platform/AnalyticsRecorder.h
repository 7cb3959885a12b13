#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Analytics.h"
#include "platform/AnalyticsEvent.h"

namespace platform {

// Keeps every event in memory, in the order sent, for tests and the script runner's dump.
class AnalyticsRecorder : public Analytics {
public:
    void CustomEvent(AnalyticsType category, std::vector<std::string> values) override {
        m_events.push_back(AnalyticsEvent::Custom(category, std::move(values)));
    }
    void ProgressionEvent(ProgressionStatus status, std::string levelName) override {
        m_events.push_back(AnalyticsEvent::Progression(status, std::move(levelName)));
    }

    const std::vector<AnalyticsEvent>& Events() const { return m_events; }
    void Clear() { m_events.clear(); }

private:
    std::vector<AnalyticsEvent> m_events;
};

}  // namespace platform
