/*
 * Turns button presses into stored settings and refreshes the panel from what is stored. Each
 * toggle writes to GameData first and calls UpdateBtns second, because UpdateBtns reads the
 * settings back. It also runs on start, so the saved sound setting reaches the music then.
 */
#include "ui/SettingsPanel.h"

#include "core/GameData.h"
#include "engine/SceneObject.h"
#include "engine/audio/AudioSource.h"
#include "platform/AdService.h"
#include "platform/Vibration.h"
#include "services/SoundManager.h"

namespace ui {

void SettingsPanel::OnStart() {
    UpdateBtns();
}

void SettingsPanel::showSettings() {
    if (services::SoundManager* sound = services::SoundManager::Instance.Get()) {
        sound->PlayOnShot(services::SoundType::BtnClick, 1.0f);
    }
    GetSceneObject().SetActive(true);
}

void SettingsPanel::close() {
    GetSceneObject().SetActive(false);
}

void SettingsPanel::VibBtn() {
    core::GameData::SetVibration(Toggled(core::GameData::Vibration()));
    UpdateBtns();
}

void SettingsPanel::SoundBtn() {
    core::GameData::SetSoundVolume(Toggled(core::GameData::SoundVolume()));
    UpdateBtns();
}

void SettingsPanel::PrivacyPolicyLink() {
    platform::AdService& ads = platform::AdService::Current();
    ads.PostponeAppOpen();
    ads.OpenPrivacyPolicy();
}

void SettingsPanel::UpdateBtns() {
    // Only a stored 1 counts as on, in step with Toggled: a stored 2 shows as off, and the next
    // press makes it 1.
    _Vibration.Show(core::GameData::Vibration() == 1);
    const bool soundOn = core::GameData::SoundVolume() == 1;
    Music.Show(soundOn);
    if (services::SoundManager* sound = services::SoundManager::Instance.Get()) {
        if (engine::AudioSource* music = sound->BgSound.Get()) {
            // Sound off sets the volume to 0; the source is not stopped here.
            music->SetVolume(soundOn ? 1.0f : 0.0f);
        }
    }
    // The vibration service has no way to cancel a running buzz; a new one replaces it.
    platform::Vibration::Current().Vibrate(FeedbackMilliseconds);
}

}  // namespace ui
