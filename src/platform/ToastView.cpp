/*
 * Builds a message strip under its own canvas and hides it again when its time is up. Show sets
 * the text, activates the strip and stores a deadline; OnUpdate compares that deadline with
 * unscaled time. Whether a toast is showing is read from the strip's active flag, not kept
 * separately.
 */
#include "platform/ToastView.h"

#include <utility>

#include "engine/SetActive.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace platform {

std::unique_ptr<engine::SceneObject> ToastView::Build() {
    auto root = engine::SceneObject::Create("Toast");
    auto& canvas = root->AddComponent<engine::Canvas>();
    canvas.sortingOrder = SortingOrder;
    canvas.matchWidthOrHeight = 0.5f;
    root->AddComponent<engine::RectTransform>().SetStretch();

    engine::SceneObject& strip = root->AddChild(engine::SceneObject::Create("ToastStrip"));
    auto& rect = strip.AddComponent<engine::RectTransform>();
    // Equal anchors pin the strip to one point, centred and 13% up the canvas, so sizeDelta is its
    // actual size.
    rect.anchorMin = rect.anchorMax = {0.5f, 0.13f};
    rect.sizeDelta = {760.0f, 120.0f};
    auto& back = strip.AddComponent<engine::Image>();
    back.sprite = "rounded";
    back.color = {0.1f, 0.1f, 0.12f, 0.88f};
    // Lets presses on the strip's background reach what lies beneath.
    back.raycastTarget = false;

    engine::SceneObject& text = strip.AddChild(engine::SceneObject::Create("ToastText"));
    text.AddComponent<engine::RectTransform>().SetStretch();
    auto& label = text.AddComponent<engine::Text>();
    label.fontSize = 46.0f;
    label.color = engine::Color::White();
    strip.SetActive(false);

    // The view sits on the root, not on the strip, so hiding the strip doesn't deactivate the
    // object that carries OnUpdate.
    auto& view = root->AddComponent<ToastView>();
    view.strip = &strip;
    view.label = &label;
    return root;
}

void ToastView::Show(std::string message, double seconds) {
    if (engine::Text* text = label.Get()) {
        text->text = std::move(message);
    }
    engine::SetActive(strip, true);
    // A newer message restarts the time: shown at 10 and again at 11 for 2 seconds each, the strip
    // hides at 13.
    m_hideAt = engine::Time::UnscaledTime() + seconds;
}

bool ToastView::Showing() const {
    const engine::SceneObject* s = strip.Get();
    return s && s->ActiveSelf();
}

const std::string& ToastView::Message() const {
    // Gives the returned reference something lasting to point to when the label is gone.
    static const std::string none;
    const engine::Text* text = label.Get();
    return text ? text->text : none;
}

void ToastView::OnUpdate() {
    if (Showing() && engine::Time::UnscaledTime() >= m_hideAt) {
        engine::SetActive(strip, false);
    }
}

}  // namespace platform
