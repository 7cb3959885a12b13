#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/PerWorld.h"
#include "engine/Ref.h"
#include "engine/ui/Text.h"

namespace ui {

// A coin label that shows the balance when enabled and can count up toward a target shared by
// every counter.
class UIUpdate : public engine::Cloneable<UIUpdate> {
public:
    engine::Ref<engine::Text> Text;
    // Where the count starts and where it goes; shared by all counters of a world.
    static inline engine::PerWorld<int32_t> oldvalue{0};
    static inline engine::PerWorld<int32_t> newValue{0};
    // Pause before each count begins, in seconds.
    float Delay = 0.0f;
    // The count reaches its target when elapsed time × Speed reaches 1.
    float Speed = 1.0f;
    // During a count the label is rewritten only once the value has grown by more than this.
    int32_t threshold = 50;
    // Remaining pause.
    float d = 0.0f;
    // Kept for the scene data; the counter does not read it.
    bool SetOnInit = false;
    // Time elapsed in the current count.
    float t = 0.0f;
    int32_t lastVisible = 0;
    int32_t a = 0;

    // Sets the shared target; a count under way restarts from the value its label shows.
    void coinUpdate(int value);
    // Starts a count from `from` to `to` after this counter's pause, showing `from` until
    // then: a payment that the player watches arrive.
    void CountUp(int32_t from, int32_t to);

    void OnEnable() override;
    void OnUpdate() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("Text", &UIUpdate::Text),
                          engine::MakeField("Delay", &UIUpdate::Delay),
                          engine::MakeField("Speed", &UIUpdate::Speed),
                          engine::MakeField("threshold", &UIUpdate::threshold),
                          engine::MakeField("d", &UIUpdate::d),
                          engine::MakeField("SetOnInit", &UIUpdate::SetOnInit),
                          engine::MakeField("t", &UIUpdate::t),
                          engine::MakeField("lastVisible", &UIUpdate::lastVisible),
                          engine::MakeField("a", &UIUpdate::a)};
    }

private:
    void Show(int32_t value);
};

}  // namespace ui
