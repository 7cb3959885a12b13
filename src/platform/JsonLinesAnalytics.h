#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "platform/Analytics.h"
#include "platform/AnalyticsEvent.h"

namespace platform {

// Appends each event to a file as one line of JSON, flushed at once so a crash loses nothing
// already sent. A file that cannot be opened or written is logged once; from then on events
// are dropped.
class JsonLinesAnalytics : public Analytics {
public:
    // Opens path for appending, creating missing parent directories.
    explicit JsonLinesAnalytics(std::string path);

    void CustomEvent(AnalyticsType category, std::vector<std::string> values) override;
    void ProgressionEvent(ProgressionStatus status, std::string levelName) override;

    bool IsOpen() const { return m_file.is_open() && !m_failed; }
    const std::string& Path() const { return m_path; }

private:
    void Write(const AnalyticsEvent& event);
    void Fail(const std::string& why);

    std::string m_path;
    std::ofstream m_file;
    bool m_failed = false;
};

}  // namespace platform
