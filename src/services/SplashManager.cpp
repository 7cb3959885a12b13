/*
 * Runs the splash as a chain of timed steps that begins once the policy is accepted. AnimStart
 * hides the loading object, starts the TitleAnimation routine and puts the pictures and letters in
 * their starting state. The routine then plays the shake, the fade and the slide in turn and calls
 * OnAccept, which switches to the loading view. The bar's completion, or a plain delay when there
 * is no bar, ends the chain with LoadGame. Scene references are tested before use, so an absent
 * element skips only its own effect.
 */
#include "services/SplashManager.h"

#include "engine/Delay.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "platform/AdService.h"

namespace services {

namespace {
// Slides a transform's local X alone, leaving Y and Z to whatever else moves them.
void MoveLocalX(engine::Transform& t, float x, float duration) {
    // Both lambdas hold t by reference, so the transform must live as long as the tween runs them.
    engine::Tweens::To([&t] { return t.LocalPosition().x; },
                       [&t](float v) {
                           engine::Vec3 p = t.LocalPosition();
                           p.x = v;
                           t.SetLocalPosition(p);
                       },
                       x, duration)
        .SetTarget(t)
        .SetEase(engine::Ease::Linear);
}

// Puts the pivot at screen pixel column x. A UI element's world position is not in pixels, so
// one goes through its rect.
void SetScreenX(engine::Transform& t, float x) {
    if (auto* rect = t.GetSceneObject().GetComponent<engine::RectTransform>()) {
        engine::Vec2 p = rect->ScreenPivot();
        p.x = x;
        rect->SetScreenPivot(p);
        return;
    }
    engine::Vec3 p = t.Position();
    p.x = x;
    t.SetPosition(p);
}
}  // namespace

void SplashManager::OnEnable() {
    // The flag is set before consent is asked for, so enabling the object again neither sends a
    // second request nor restarts the intro.
    if (m_enabledOnce) {
        return;
    }
    m_enabledOnce = true;
    platform::AdService& ads = platform::AdService::Current();
    if (ads.PolicyAccepted()) {
        AnimStart();
        return;
    }
    // The service asks the player; the splash may be gone by the time they accept.
    engine::Ref<SplashManager> self(this);
    ads.RequestPolicyConsent([self] {
        if (SplashManager* splash = self.Get()) {
            splash->AnimStart();
        }
    });
}

void SplashManager::AnimStart() {
    if (engine::SceneObject* loading = Loading.Get()) {
        loading->SetActive(false);
    }
    // The routine begins with a wait of ShakeStartDelay, which lets both setup calls below finish
    // before it fades or moves anything.
    StartRoutine(TitleAnimation());
    SetupCharacters();
    SetupVS();
}

void SplashManager::SetupCharacters() {
    for (const engine::Ref<engine::Image>& ref : Characters) {
        if (engine::Image* image = ref.Get()) {
            // Only alpha changes, so the fade in CharactersAnimation brings back the authored
            // colour.
            image->color.a = 0;
        }
    }
}

void SplashManager::SetupVS() {
    const float width = static_cast<float>(engine::Screen::Width());
    // Both letters wait just outside the left and right screen edges.
    if (engine::Transform* v = V.Get()) {
        // The resting position has to be read before the letter is moved; read afterwards, it
        // would make VSAnimation slide the letter to its off-screen spot.
        V_initalpos = v->LocalPosition().x;
        SetScreenX(*v, -width / 10);
    }
    if (engine::Transform* s = S.Get()) {
        S_initalpos = s->LocalPosition().x;
        // On a screen 1000 pixels wide, V's pivot waits at -100 and S's at 1100.
        SetScreenX(*s, width + width / 10);
    }
}

// The waits add up: the shake starts at 0.5 s, the fade runs until 1.5 s, the slide until 1.75 s,
// and then OnAccept is called.
engine::Routine SplashManager::TitleAnimation() {
    co_await engine::Seconds(ShakeStartDelay);
    if (engine::Transform* merge = MergeImage.Get()) {
        // The loop count of -1 repeats the shake without end, so it goes on through the loading
        // view until the finish step in LoadingBarAnimation kills it.
        engine::Tweens::ShakePosition(*merge, 0.25f, 5.0f, 1, 90.0f, false, true)
            .SetEase(engine::Ease::Linear)
            .SetLoops(-1, engine::LoopType::Yoyo);
    }
    if (engine::Transform* title = Title.Get()) {
        title->SetSiblingIndex(1);
    }
    CharactersAnimation();
    co_await engine::Seconds(CharacterFadeTime);
    VSAnimation();
    co_await engine::Seconds(VsSlideTime);
    // OnAccept is virtual, so the call through the base still reaches the override below.
    static_cast<SplashBase*>(this)->OnAccept();
}

void SplashManager::CharactersAnimation() {
    for (const engine::Ref<engine::Image>& ref : Characters) {
        if (engine::Image* image = ref.Get()) {
            engine::Tweens::Fade(*image, 1.0f, CharacterFadeTime).SetEase(engine::Ease::Linear);
        }
    }
}

void SplashManager::VSAnimation() {
    if (engine::Transform* v = V.Get()) {
        MoveLocalX(*v, V_initalpos, VsSlideTime);
    }
    if (engine::Transform* s = S.Get()) {
        MoveLocalX(*s, S_initalpos, VsSlideTime);
    }
}

void SplashManager::OnAccept() {
    ShowLoading();
}

void SplashManager::ShowLoading() {
    if (engine::SceneObject* logo = mainLogo.Get()) {
        logo->SetActive(true);
    }
    if (engine::SceneObject* loading = Loading.Get()) {
        loading->SetActive(true);
    }
    LoadingBarAnimation();
}

void SplashManager::LoadingBarAnimation() {
    engine::Ref<SplashManager> self(this);
    // Shared by both endings below. It holds a Ref because the splash may be destroyed before the
    // bar or the delay completes.
    auto finish = [self] {
        if (SplashManager* splash = self.Get()) {
            if (engine::Transform* merge = splash->MergeImage.Get()) {
                engine::Tweens::Kill(*merge);
            }
            splash->LoadGame();
        }
    };
    engine::SceneObject* bar = LoadingBar.Get();
    if (!bar) {
        // Without a bar to spin, the loading still lasts as long.
        StartRoutine(engine::Delay(finish, QuarterTurnTime * QuarterTurns));
        return;
    }
    // Each loop adds a further -90 degrees to the last, so 25 loops of 0.25 s turn the bar 6.25
    // times in 6.25 s, the same length as the delay used without a bar.
    engine::Tweens::RotateLocal(bar->GetTransform(), {0, 0, -90}, QuarterTurnTime)
        .SetEase(engine::Ease::Linear)
        .SetLoops(QuarterTurns, engine::LoopType::Incremental)
        .OnComplete(finish);
}

void SplashManager::LoadGame() {
    engine::World::Current().LoadScene(GameplayBuildIndex);
}

}  // namespace services
