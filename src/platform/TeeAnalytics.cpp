#include "platform/TeeAnalytics.h"

#include "engine/Log.h"

namespace platform {

Analytics* TeeAnalytics::Add(std::unique_ptr<Analytics> sink) {
    if (!sink) {
        engine::Log::Warning("TeeAnalytics: ignored an empty sink");
        return nullptr;
    }
    m_sinks.push_back(std::move(sink));
    return m_sinks.back().get();
}

// Each sink gets its own copy: sinks take their arguments by value and may move from them.
void TeeAnalytics::CustomEvent(AnalyticsType category, std::vector<std::string> values) {
    for (auto& sink : m_sinks) {
        sink->CustomEvent(category, values);
    }
}

void TeeAnalytics::ProgressionEvent(ProgressionStatus status, std::string levelName) {
    for (auto& sink : m_sinks) {
        sink->ProgressionEvent(status, levelName);
    }
}

}  // namespace platform
