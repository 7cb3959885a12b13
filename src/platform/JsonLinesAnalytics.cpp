/*
 * Turns each analytics call into an event and appends it to the file through Write. The
 * constructor and Write both report trouble to Fail, and since m_failed is never cleared, the
 * first failure ends writing for the life of the object.
 */
#include "platform/JsonLinesAnalytics.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/Log.h"

namespace platform {

JsonLinesAnalytics::JsonLinesAnalytics(std::string path) : m_path(std::move(path)) {
    if (m_path.empty()) {
        Fail("no path given");
        return;
    }
    std::filesystem::path parent = std::filesystem::path(m_path).parent_path();
    // A bare file name has an empty parent path, and then there is no directory to create.
    if (!parent.empty()) {
        std::error_code ignored;  // if this fails, opening the file says why
        std::filesystem::create_directories(parent, ignored);
    }
    m_file.open(m_path, std::ios::out | std::ios::app | std::ios::binary);
    if (!m_file.is_open()) {
        Fail("cannot open the file");
    }
}

void JsonLinesAnalytics::CustomEvent(AnalyticsType category, std::vector<std::string> values) {
    Write(AnalyticsEvent::Custom(category, std::move(values)));
}

void JsonLinesAnalytics::ProgressionEvent(ProgressionStatus status, std::string levelName) {
    Write(AnalyticsEvent::Progression(status, std::move(levelName)));
}

void JsonLinesAnalytics::Write(const AnalyticsEvent& event) {
    if (!IsOpen()) {
        return;
    }
    m_file << event.ToJsonLine() << '\n';
    m_file.flush();
    // Checked after the flush, because a buffered write may fail only when it reaches the file.
    if (!m_file) {
        Fail("cannot write to the file");
    }
}

void JsonLinesAnalytics::Fail(const std::string& why) {
    if (m_failed) {
        return;
    }
    m_failed = true;
    engine::Log::Error("Analytics file '" + m_path + "': " + why + "; events are dropped");
}

}  // namespace platform
