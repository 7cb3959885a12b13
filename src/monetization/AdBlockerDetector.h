#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/RoutineHandle.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"

namespace monetization {

// Finds out whether the device blocks ad traffic by fetching the ad network's script, and while
// it does, holds the game behind a popup whose retry button probes again. One detector lives
// for the whole run; a later copy (each load of the gameplay scene builds one) destroys itself.
//
// On every change of the active scene, when the device has a network and the player has
// reached the remote settings' level, a first probe runs (if the remote settings show the
// panel). A probe that gets a status from 200 to 299 is clean; any other status or a failure at
// transport counts as blocked. A time-out or a cancellation gives no verdict: it is logged, the
// popup stays as it is, and a retry's button is usable again (a timed-out retry also shows the
// toast). Only the newest probe acts: starting one drops the one in flight.
class AdBlockerDetector : public engine::Cloneable<AdBlockerDetector> {
public:
    // Shown by the toast of a retry that did not get through.
    static constexpr const char* NotConnectedMessage = "Not Connected!";

    // How a probe ended, for the state dump.
    struct ProbeRecord {
        enum class Kind { First, Retry };
        Kind kind = Kind::First;
        // "pending", "blocked", "clear", "timeout", "cancelled" or "dropped".
        std::string result = "pending";
    };

    // Set in the scene editor.
    engine::Ref<engine::SceneObject> PopUp;
    bool PauseTimeScale = true;
    bool MuteAudioListner = true;
    engine::Ref<engine::Button> RetryBtn;
    // Shown over the retry button while its probe runs.
    engine::Ref<engine::SceneObject> RetryBusy;
    // The ad-script address probed (data: adBlockerProbeUrl), and how long a probe may take.
    std::string adBlockerProbeUrl;
    double probeTimeoutSeconds = 5.0;

    // Verdict of the last probe: true when the fetch failed. Cleared at the start of each probe.
    bool adBlockEnabled = false;
    // The address probed; set to adBlockerProbeUrl at the start of each probe.
    std::string googleAdUrl;

    // Bound to RetryBtn: reports the attempt, disables the button and probes again.
    void Retry();
    // The short toast "Not Connected!".
    void ShowToast();
    // Shows or hides the popup; pauses game time and sound while it shows, as configured, and
    // gives back on hiding what was in force when it was shown.
    void ShowPopup(bool value);

    bool PopupShown() const;
    bool IsDuplicate() const { return m_duplicate; }
    const std::vector<ProbeRecord>& Probes() const { return m_probes; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    static constexpr auto Fields() {
        return std::tuple{
            engine::MakeField("PopUp", &AdBlockerDetector::PopUp),
            engine::MakeField("PauseTimeScale", &AdBlockerDetector::PauseTimeScale),
            engine::MakeField("MuteAudioListner", &AdBlockerDetector::MuteAudioListner),
            engine::MakeField("RetryBtn", &AdBlockerDetector::RetryBtn),
            engine::MakeField("RetryBusy", &AdBlockerDetector::RetryBusy),
            engine::MakeField("adBlockerProbeUrl", &AdBlockerDetector::adBlockerProbeUrl),
            engine::MakeField("probeTimeoutSeconds", &AdBlockerDetector::probeTimeoutSeconds),
            engine::MakeField("adBlockEnabled", &AdBlockerDetector::adBlockEnabled),
            engine::MakeField("googleAdUrl", &AdBlockerDetector::googleAdUrl)};
    }

private:
    using Kind = ProbeRecord::Kind;

    void OnActiveSceneChanged();
    void StartProbe(Kind kind);
    engine::Routine Probe(Kind kind, size_t record);
    void SetRetryBusy(bool busy);

    bool m_duplicate = false;
    uint64_t m_listener = 0;

    engine::RoutineHandle m_probe;
    size_t m_probeRecord = 0;
    Kind m_probeKind = Kind::First;
    std::vector<ProbeRecord> m_probes;

    // What the popup took when it was shown, to give back when it hides.
    bool m_pausedTime = false;
    float m_timeScaleBefore = 1.0f;
    bool m_pausedAudio = false;
};

}  // namespace monetization
