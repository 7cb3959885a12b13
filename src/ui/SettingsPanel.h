#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "ui/BttonsOnOff.h"

namespace ui {

// The settings panel: sound and vibration toggles and the privacy link.
class SettingsPanel : public engine::Cloneable<SettingsPanel> {
public:
    // Milliseconds of the buzz that answers every toggle.
    static constexpr int FeedbackMilliseconds = 50;

    BttonsOnOff _Vibration;
    BttonsOnOff Music;

    // The settings button: a click and the panel.
    void showSettings();
    void close();
    void VibBtn();
    void SoundBtn();
    void PrivacyPolicyLink();
    // Sprites, the music's volume and the feedback buzz, from the stored settings.
    void UpdateBtns();

    // 0 for a stored 1, 1 for anything else.
    static int32_t Toggled(int32_t stored) { return stored == 1 ? 0 : 1; }

    void OnStart() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("_Vibration", &SettingsPanel::_Vibration),
                          engine::MakeField("Music", &SettingsPanel::Music)};
    }
};

}  // namespace ui
