#include "app/PanelCloser.h"

#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonPresser.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRaycaster.h"

namespace app {

namespace {
std::string PathOf(const engine::SceneObject& object) {
    std::string path = object.Name();
    for (const engine::SceneObject* p = object.Parent(); p; p = p->Parent()) {
        path = p->Name() + "/" + path;
    }
    return path;
}

int SortingOrderOf(const engine::SceneObject& object) {
    const auto* rect = object.GetComponent<engine::RectTransform>();
    const engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
    return canvas ? canvas->sortingOrder : 0;
}

// False when a canvas drawn above the button's own covers its centre (a full-screen ad, the
// privacy prompt): a finger would land there, and so must Escape.
bool Uncovered(engine::World& world, const engine::SceneObject& button) {
    const auto* rect = button.GetComponent<engine::RectTransform>();
    if (!rect) {
        return true;
    }
    const engine::SceneObject* top =
        engine::UiRaycaster::Raycast(world, rect->ScreenRect().Center());
    return !top || SortingOrderOf(*top) <= SortingOrderOf(button);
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
        if (!Uncovered(world, *button)) {
            return std::nullopt;
        }
        // The same press the script runner's tap makes, by the full path so that another
        // button of the same name elsewhere cannot be taken.
        const std::string path = PathOf(*button);
        if (engine::ButtonPresser::PressButtonByName(world, path)) {
            return path;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace app
