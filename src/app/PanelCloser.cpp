#include "app/PanelCloser.h"

#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonPresser.h"

namespace app {

namespace {
std::string PathOf(const engine::SceneObject& object) {
    std::string path = object.Name();
    for (const engine::SceneObject* p = object.Parent(); p; p = p->Parent()) {
        path = p->Name() + "/" + path;
    }
    return path;
}

// The first active, interactable button named `button` inside an active panel named `panel`.
engine::SceneObject* FindCloseButton(engine::World& world,
                                     const DesktopConfig::EscapeTarget& target) {
    engine::SceneObject* found = nullptr;
    world.ForEachLiveObject([&](engine::SceneObject& panel) {
        if (found || panel.Name() != target.panel || !panel.ActiveInHierarchy()) {
            return;
        }
        panel.ForEachInTree([&](engine::SceneObject& o) {
            if (found || o.Name() != target.button || !o.ActiveInHierarchy()) {
                return;
            }
            for (engine::Button* b : o.GetComponents<engine::Button>()) {
                if (b->IsInteractable()) {
                    found = &o;
                    return;
                }
            }
        });
    });
    return found;
}
}  // namespace

std::optional<std::string> PanelCloser::CloseTopPanel(engine::World& world) const {
    for (const DesktopConfig::EscapeTarget& target : m_targets) {
        engine::SceneObject* button = FindCloseButton(world, target);
        if (!button) {
            continue;
        }
        // The same press the script runner's tap makes, by the full path so that another
        // button of the same name elsewhere cannot be taken.
        if (engine::ButtonPresser::PressButtonByName(world, PathOf(*button))) {
            return target.button;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace app
