/*
 * Tests whether ad traffic gets through by requesting a probe address, and holds the game behind a
 * popup while it does not. A change of active scene starts a first probe once the level and remote
 * settings allow it; Retry starts another from the popup. One probe runs at a time, and its
 * verdict goes through ShowPopup, which pauses time and sound and later gives back only what it
 * took. The component survives scene loads, so a copy that finds another on creation removes
 * itself.
 */
#include "monetization/AdBlockerDetector.h"

#include "core/GameData.h"
#include "engine/Log.h"
#include "engine/SetActive.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "platform/AdService.h"
#include "platform/Analytics.h"
#include "platform/HttpClient.h"
#include "platform/Reachability.h"
#include "platform/Toast.h"

namespace monetization {

namespace {
void Report(const char* what) {
    platform::Analytics::Current().CustomEvent(platform::AnalyticsType::Extras,
                                               {"Adblocker", what});
}
}  // namespace

void AdBlockerDetector::OnCreate() {
    engine::World& world = engine::World::Current();
    bool another = false;
    world.ForEachLiveObject([&](engine::SceneObject& o) {
        const auto* d = o.GetComponent<AdBlockerDetector>();
        // A copy already on its way out does not count, or it could make the one that should stay
        // remove itself too.
        another = another || (d && d != this && !d->m_duplicate);
    });
    if (another) {
        m_duplicate = true;
        world.Destroy(&GetSceneObject());
        return;
    }
    world.DontDestroyOnLoad(GetSceneObject());
}

void AdBlockerDetector::OnEnable() {
    // Zero means not subscribed, so enabling twice adds one listener; a duplicate awaiting
    // destruction adds none.
    if (m_duplicate || m_listener != 0) {
        return;
    }
    m_listener = engine::World::Current().activeSceneChanged.AddListener(
        [self = engine::Ref<AdBlockerDetector>(this)](engine::Scene&) {
            if (AdBlockerDetector* d = self.Get()) {
                d->OnActiveSceneChanged();
            }
        });
}

void AdBlockerDetector::OnDisable() {
    if (m_listener != 0) {
        if (engine::World* w = engine::World::TryCurrent()) {
            w->activeSceneChanged.RemoveListener(m_listener);
        }
        m_listener = 0;
    }
}

void AdBlockerDetector::OnActiveSceneChanged() {
    // Probe takes a failed request as blocked, so a device that is offline must not get that far.
    if (!platform::Reachability::Current().IsReachable()) {
        return;
    }
    // With AdBlockerAfterXLevel at 5, a visible level of 4 gives 4 + 1 <= 5 and stops here; 5
    // gives 6 and goes on.
    const platform::RemoteAdSettings remote = platform::AdService::Current().RemoteSettings();
    // In 64 bits: the largest saved level must not wrap to a negative one.
    if (static_cast<long long>(core::GameData::VisibleLevelId()) + 1 <=
        remote.AdBlockerAfterXLevel) {
        return;
    }
    if (!remote.ShowAdBlockerPanel) {
        return;
    }
    StartProbe(Kind::First);
}

void AdBlockerDetector::Retry() {
    Report("Retry_attempt");
    StartProbe(Kind::Retry);
}

void AdBlockerDetector::StartProbe(Kind kind) {
    // Two verdicts must not both act: the newest probe stands for the network as it is now.
    if (m_probe.id != 0 && engine::World::Current().Routines().IsRunning(m_probe)) {
        // The stopped routine will not reach its own clean-up, so its record and the retry button
        // are settled here.
        StopRoutine(m_probe);
        m_probes[m_probeRecord].result = "dropped";
        if (m_probeKind == Kind::Retry) {
            SetRetryBusy(false);
        }
    }
    if (kind == Kind::Retry) {
        SetRetryBusy(true);
    }
    m_probes.push_back({kind, "pending"});
    // An index stays valid when push_back moves the records; a reference would not.
    m_probeRecord = m_probes.size() - 1;
    m_probeKind = kind;
    m_probe = StartRoutine(Probe(kind, m_probeRecord));
}

engine::Routine AdBlockerDetector::Probe(Kind kind, size_t record) {
    adBlockEnabled = false;
    googleAdUrl = adBlockerProbeUrl;
    platform::HttpRequest request =
        platform::HttpClient::Current().Get(googleAdUrl, probeTimeoutSeconds);
    co_await request.Wait();
    const platform::HttpResponse& response = request.Response();

    using Outcome = platform::HttpResponse::Outcome;
    if (response.outcome == Outcome::Timeout || response.outcome == Outcome::Cancelled) {
        engine::Log::Warning("Ad blocker probe of " + googleAdUrl +
                             " gave no verdict: " + response.Describe());
        const bool timedOut = response.outcome == Outcome::Timeout;
        m_probes[record].result = timedOut ? "timeout" : "cancelled";
        if (kind == Kind::Retry) {
            // The popup stays up, so its button must work again, or a paused game is stuck.
            SetRetryBusy(false);
            if (timedOut) {
                ShowToast();
            }
        }
        co_return;
    }

    // Any answer without a success status counts as blocked, such as a 404, and so do failures
    // other than the two handled above.
    adBlockEnabled = !response.IsSuccessStatus();
    m_probes[record].result = adBlockEnabled ? "blocked" : "clear";
    if (kind == Kind::First) {
        // A clear first probe also closes a popup still up from an earlier one.
        ShowPopup(adBlockEnabled);
        if (adBlockEnabled) {
            Report("Detected");
        }
        co_return;
    }
    SetRetryBusy(false);
    if (adBlockEnabled) {
        ShowToast();
        Report("Fail");
    } else {
        ShowPopup(false);
        Report("success");
    }
}

void AdBlockerDetector::SetRetryBusy(bool busy) {
    if (engine::Button* button = RetryBtn.Get()) {
        button->interactable = !busy;
    }
    engine::SetActive(RetryBusy, busy);
}

void AdBlockerDetector::ShowToast() {
    platform::Toast::Current().Show(NotConnectedMessage);
}

void AdBlockerDetector::ShowPopup(bool value) {
    engine::SetActive(PopUp, value);
    if (value) {
        if (PauseTimeScale) {
            // Saved only on the first show: a second would read back the 0 set below, and time
            // would stay stopped after closing.
            if (!m_pausedTime) {
                m_timeScaleBefore = engine::Time::TimeScale();
                m_pausedTime = true;
            }
            // Again while shown: a scene load in between may have set its own.
            engine::Time::SetTimeScale(0);
        }
        // Sound already paused by someone else stays theirs to resume.
        if (MuteAudioListner && !m_pausedAudio && !engine::Audio::IsPaused()) {
            engine::Audio::Pause();
            m_pausedAudio = true;
        }
        return;
    }
    if (m_pausedTime) {
        engine::Time::SetTimeScale(m_timeScaleBefore);
        m_pausedTime = false;
    }
    if (m_pausedAudio) {
        engine::Audio::Resume();
        m_pausedAudio = false;
    }
}

bool AdBlockerDetector::PopupShown() const {
    // An unset popup counts as not shown.
    const engine::SceneObject* popup = PopUp.Get();
    return popup && popup->ActiveSelf();
}

}  // namespace monetization
