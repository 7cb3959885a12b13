#pragma once

#include <string>

#include "engine/Ref.h"
#include "platform/RecordingToast.h"
#include "platform/ToastView.h"

namespace platform {

// The window's toasts: every message is kept, as headless runs keep them, and also shown on
// screen in the current world (its view is built there the first time, and afresh in a new
// world). Until SetVisible(true) nothing is drawn.
class ScreenToast : public RecordingToast {
public:
    void SetVisible(bool visible) { m_visible = visible; }
    void Show(std::string message) override;

    // The view in the world it was last shown in; null before.
    ToastView* View() const { return m_view.Get(); }

private:
    bool m_visible = false;
    engine::Ref<ToastView> m_view;
};

}  // namespace platform
