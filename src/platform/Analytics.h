#pragma once

#include <string>
#include <vector>

#include "platform/AnalyticsType.h"
#include "platform/ProgressionStatus.h"

namespace platform {

// Where the game sends analytics events. Until the host installs one in its world with
// SetCurrent (each world has its own), Current() drops every event.
class Analytics {
public:
    Analytics() = default;
    // Uninstalls itself if it is the current world's sink.
    virtual ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    static Analytics& Current();
    // nullptr restores the built-in sink. The caller keeps ownership.
    static void SetCurrent(Analytics* analytics);

    virtual void CustomEvent(AnalyticsType category, std::vector<std::string> values) = 0;
    virtual void ProgressionEvent(ProgressionStatus status, std::string levelName) = 0;
};

}  // namespace platform
