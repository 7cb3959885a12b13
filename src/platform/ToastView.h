#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"

namespace platform {

// A toast on screen: a dark strip low over the game that shows one message for a short while,
// in real time (a paused game still sees it go), above every canvas and transparent to the
// pointer. It survives scene loads; a newer message replaces the one showing.
class ToastView : public engine::Cloneable<ToastView> {
public:
    // A phone's short toast.
    static constexpr double ShortSeconds = 2.0;
    static constexpr int SortingOrder = 4000;

    // The canvas with its hidden strip, ready to go live (World::Add, then DontDestroyOnLoad).
    static std::unique_ptr<engine::SceneObject> Build();

    engine::Ref<engine::SceneObject> strip;
    engine::Ref<engine::Text> label;

    void Show(std::string message, double seconds = ShortSeconds);
    bool Showing() const;
    const std::string& Message() const;

    void OnUpdate() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("strip", &ToastView::strip),
                          engine::MakeField("label", &ToastView::label)};
    }

private:
    double m_hideAt = 0;
};

}  // namespace platform
