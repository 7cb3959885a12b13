#pragma once

#include <cstdint>
#include <functional>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/WorldRef.h"
#include "engine/ui/Image.h"

namespace services {

// Darkens the screen before a scene change and brightens it again after one; one fader lives
// for the whole run and keeps its black image on screen across the load.
class SceneFader : public engine::Cloneable<SceneFader> {
public:
    static inline engine::WorldRef<SceneFader> Instance;

    engine::Ref<engine::Image> fadeImage;
    float fadeTime = 1.0f;

    // Fades out and then runs callback (when set); returns at once. Refused while a fade-out
    // runs: one fade-out ends in one action, so a second request would change the scene twice.
    void FadeBeforeAction(std::function<void()> callback);
    // A fade-out or a fade-in is under way.
    bool IsFading() const { return m_fadingOut > 0 || m_fadingIn > 0; }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("fadeImage", &SceneFader::fadeImage),
                          engine::MakeField("fadeTime", &SceneFader::fadeTime)};
    }

private:
    engine::Routine FadeOut(std::function<void()> callback);
    engine::Routine FadeIn();
    void SetAlpha(float alpha);

    bool m_duplicate = false;
    uint64_t m_listener = 0;
    class FadeMark;
    // Fades under way; a scene change during a fade-in starts another.
    int m_fadingOut = 0;
    int m_fadingIn = 0;
};

}  // namespace services
