#pragma once

#include <vector>

#include "platform/Vibration.h"

namespace platform {

// Counts vibration requests and the buzzes that would have followed, for headless runs.
class RecordingVibration : public Vibration {
public:
    void Vibrate() override {
        ++m_requestCount;
        if (EnabledByPlayer()) {
            ++m_vibrationCount;
        }
    }
    void Vibrate(int milliseconds) override {
        m_durations.push_back(milliseconds);
        Vibrate();
    }

    // Every call to Vibrate(), with or without a duration.
    int RequestCount() const { return m_requestCount; }
    // The calls made while the player had vibration on.
    int VibrationCount() const { return m_vibrationCount; }
    // The durations asked for, in order, whether or not the buzz followed.
    const std::vector<int>& Durations() const { return m_durations; }

private:
    int m_requestCount = 0;
    int m_vibrationCount = 0;
    std::vector<int> m_durations;
};

}  // namespace platform
