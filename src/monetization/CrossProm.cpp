#include "monetization/CrossProm.h"

#include "engine/SetActive.h"
#include "engine/World.h"
#include "engine/tween/LoopType.h"
#include "engine/tween/Tweens.h"
#include "platform/Analytics.h"
#include "platform/UrlOpener.h"

namespace monetization {

void CrossProm::OnStart() {
    // Only exactly 1 counts as removed.
    if (engine::World::Current().Prefs().GetInt("RemoveAds", 0) == 1) {
        engine::SetActive(Popup, false);
        return;
    }
    engine::SetActive(Popup, true);
    i = 0;
    if (engine::Text* label = Txt.Get()) {
        label->text = Name;
    }
    engine::Image* image = icon.Get();
    // Without icons there is nothing to cycle: the icon keeps its own sprite, still.
    if (!image || IconsSp.empty()) {
        return;
    }
    // Tied to the icon: the loop ends with it.
    engine::Tweens::NewSequence()
        .Append(
            engine::Tweens::PunchScale(image->GetTransform(), {-0.3f, -0.3f, -0.3f}, 0.3f, 2, 1.0f)
                .OnComplete([self = engine::Ref<CrossProm>(this)] {
                    if (CrossProm* promo = self.Get()) {
                        promo->NextIcon();
                    }
                }))
        .AppendInterval(2.0f)
        .SetLoops(-1, engine::LoopType::Restart)
        .SetTarget(image->GetTransform());
}

void CrossProm::NextIcon() {
    // The list may have been emptied since the cycle started.
    if (IconsSp.empty()) {
        return;
    }
    if (i < 0 || static_cast<size_t>(i) >= IconsSp.size()) {
        i = 0;
    }
    if (engine::Image* image = icon.Get()) {
        image->sprite = IconsSp[static_cast<size_t>(i)];
    }
    ++i;
    if (static_cast<size_t>(i) >= IconsSp.size()) {
        i = 0;
    }
}

void CrossProm::promoClick() {
    platform::Analytics::Current().CustomEvent(platform::AnalyticsType::Extras,
                                               {"CrossPromo", Name + "_Click"});
    platform::UrlOpener::Current().Open(URL);
}

}  // namespace monetization
