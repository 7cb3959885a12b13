/*
 * Fades a black image in and out around scene changes. FadeBeforeAction raises the image's alpha
 * and then runs the callback; if that changes the active scene, the listener added in OnStart
 * starts FadeIn, which lowers the alpha again. The fader's object survives scene loads, so one
 * listener serves them all.
 */
#include "services/SceneFader.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace services {

void SceneFader::OnCreate() {
    if (Instance && Instance.Get() != this) {
        m_duplicate = true;
        engine::World::Current().Destroy(&GetSceneObject());
        return;
    }
    Instance = this;
    engine::World::Current().DontDestroyOnLoad(GetSceneObject());
}

void SceneFader::OnStart() {
    if (m_duplicate || m_listener != 0) {
        return;
    }
    m_listener = engine::World::Current().activeSceneChanged.AddListener(
        [this](engine::Scene&) { StartRoutine(FadeIn()); });
}

void SceneFader::OnDestroy() {
    if (m_listener != 0) {
        if (engine::World* w = engine::World::TryCurrent()) {
            w->activeSceneChanged.RemoveListener(m_listener);
        }
        m_listener = 0;
    }
}

void SceneFader::FadeBeforeAction(std::function<void()> callback) {
    // A refused request is dropped together with its callback, not queued for later.
    if (m_fadingOut > 0) {
        engine::Log::Warning("SceneFader: a fade-out is already under way; the request is ignored");
        return;
    }
    StartRoutine(FadeOut(std::move(callback)));
}

void SceneFader::SetAlpha(float alpha) {
    if (engine::Image* image = fadeImage.Get()) {
        image->color = engine::Color(0, 0, 0, alpha);
    }
}

// Marks a fade as under way for as long as its routine lives, stopped early or not.
class SceneFader::FadeMark {
public:
    FadeMark(SceneFader& fader, bool out) : m_fader(&fader), m_out(out) { Count(1); }
    FadeMark(const FadeMark&) = delete;
    FadeMark& operator=(const FadeMark&) = delete;
    ~FadeMark() { Count(-1); }
    // Emptying the reference makes the destructor's own Count do nothing, so the counter goes down
    // once, not twice.
    void Clear() {
        Count(-1);
        m_fader = nullptr;
    }

private:
    void Count(int step) {
        if (SceneFader* f = m_fader.Get()) {
            (m_out ? f->m_fadingOut : f->m_fadingIn) += step;
        }
    }
    engine::Ref<SceneFader> m_fader;
    bool m_out;
};

engine::Routine SceneFader::FadeOut(std::function<void()> callback) {
    FadeMark mark(*this, true);
    float t = 0;
    while (t < 1) {
        // With a fadeTime of 0.5 and frames of 0.1 seconds, t grows by 0.2 a frame and the fade
        // takes about five frames. The wait after SetAlpha lets the last value stand for a frame
        // before the callback runs.
        t += engine::Time::DeltaTime() / fadeTime;
        SetAlpha(t);
        co_await engine::NextFrame();
    }
    // Cleared before the action, which may ask for the next fade.
    mark.Clear();
    if (callback) {
        callback();
    }
}

engine::Routine SceneFader::FadeIn() {
    FadeMark mark(*this, false);
    float t = 1;
    while (t > 0) {
        t -= engine::Time::DeltaTime() / fadeTime;
        SetAlpha(t);
        co_await engine::NextFrame();
    }
}

}  // namespace services
