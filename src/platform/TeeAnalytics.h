#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Analytics.h"

namespace platform {

// Sends every event to each of the sinks it owns, in the order they were added.
class TeeAnalytics : public Analytics {
public:
    // Returns the sink so the host can keep reading it; nullptr is logged and ignored.
    Analytics* Add(std::unique_ptr<Analytics> sink);
    template <class T, class... Args>
    T& Emplace(Args&&... args) {
        auto sink = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *sink;
        Add(std::move(sink));
        return ref;
    }
    size_t SinkCount() const { return m_sinks.size(); }

    void CustomEvent(AnalyticsType category, std::vector<std::string> values) override;
    void ProgressionEvent(ProgressionStatus status, std::string levelName) override;

private:
    std::vector<std::unique_ptr<Analytics>> m_sinks;
};

}  // namespace platform
