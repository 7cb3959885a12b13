#include "services/SceneFader.h"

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
    StartRoutine(FadeOut(std::move(callback)));
}

void SceneFader::SetAlpha(float alpha) {
    if (engine::Image* image = fadeImage.Get()) {
        image->color = engine::Color(0, 0, 0, alpha);
    }
}

engine::Routine SceneFader::FadeOut(std::function<void()> callback) {
    float t = 0;
    while (t < 1) {
        t += engine::Time::DeltaTime() / fadeTime;
        SetAlpha(t);
        co_await engine::NextFrame();
    }
    if (callback) {
        callback();
    }
}

engine::Routine SceneFader::FadeIn() {
    float t = 1;
    while (t > 0) {
        t -= engine::Time::DeltaTime() / fadeTime;
        SetAlpha(t);
        co_await engine::NextFrame();
    }
}

}  // namespace services
