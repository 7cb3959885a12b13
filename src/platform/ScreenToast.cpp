/*
 * Records the message first, then needs both visibility and a current world to draw it; a Ref that
 * no longer resolves makes it build a new view.
 */
#include "platform/ScreenToast.h"

#include "engine/World.h"

namespace platform {

void ScreenToast::Show(std::string message) {
    // Copied, since the view takes the original below.
    RecordingToast::Show(message);
    engine::World* world = m_visible ? engine::World::TryCurrent() : nullptr;
    if (!world) {
        return;
    }
    if (!m_view) {
        engine::SceneObject& live = world->Add(ToastView::Build());
        world->DontDestroyOnLoad(live);
        m_view = live.GetComponent<ToastView>();
    }
    if (ToastView* view = m_view.Get()) {
        view->Show(std::move(message));
    }
}

}  // namespace platform
