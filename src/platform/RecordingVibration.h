#pragma once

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

    // Every call to Vibrate().
    int RequestCount() const { return m_requestCount; }
    // The calls made while the player had vibration on.
    int VibrationCount() const { return m_vibrationCount; }

private:
    int m_requestCount = 0;
    int m_vibrationCount = 0;
};

}  // namespace platform
