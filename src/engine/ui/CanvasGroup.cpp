/*
 * Answers how visible, clickable and hittable an object is by folding over the enabled groups
 * found on the way from that object to its root; nothing is cached, so each question walks the
 * parents again.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/SceneObject.h"

namespace engine {

namespace {
template <class Fn>
void ForEachGroupAbove(const SceneObject& object, Fn&& fn) {
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (g->Enabled()) {
                fn(*g);
            }
        }
    }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
    float a = 1.0f;
    // Starts at 1, so an object under no group keeps 1; a group of 0.5 inside another of 0.5 gives
    // 0.25.
    ForEachGroupAbove(object, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
    bool ok = true;
    ForEachGroupAbove(object, [&](const CanvasGroup& g) { ok = ok && g.interactable; });
    return ok;
}

bool CanvasGroup::AllowsRaycasts(const SceneObject& object) {
    bool ok = true;
    ForEachGroupAbove(object, [&](const CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
    return ok;
}

}  // namespace engine
