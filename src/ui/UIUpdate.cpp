/*
 * Moves a coin label from oldvalue to newValue over time. CountUp or coinUpdate sets the goal;
 * OnUpdate waits out d, advances t and, at the end, makes the two shared values equal, which stops
 * the counting. The pause and the elapsed time belong to each counter.
 */
#include "ui/UIUpdate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/GameData.h"
#include "engine/Time.h"

namespace ui {

namespace {
// The whole label as a plain integer, or 0: the short format's "15K" is not one.
int32_t ReadInteger(const std::string& s) {
    int32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() ? value : 0;
}
}  // namespace

void UIUpdate::Show(int32_t value) {
    if (engine::Text* label = Text.Get()) {
        label->text = core::GameData::Sortrn(static_cast<float>(value));
    }
    lastVisible = value;
}

void UIUpdate::OnEnable() {
    Show(core::GameData::Coins());
    d = Delay;
}

void UIUpdate::OnUpdate() {
    const int32_t target = newValue;
    const int32_t start = oldvalue;
    if (target == start) {
        return;
    }
    const float dt = engine::Time::DeltaTime();
    if (d > 0.0f) {
        d -= dt;
        return;
    }
    if (t > 1.0f) {
        return;
    }
    t += dt;
    // From 100 to 300 at Speed 2, t = 0.25 gives progress 0.5 and a = 200.
    const double progress = std::clamp(static_cast<double>(t) * Speed, 0.0, 1.0);
    // In double: the span of two int32 values does not fit an int32.
    a = static_cast<int32_t>(start + (static_cast<double>(target) - start) * progress);
    // With a threshold of 0 or more, a falling count never passes this test, so its label changes
    // only at the end.
    if (static_cast<int64_t>(a) - lastVisible > threshold) {
        Show(a);
    }
    if (t >= 1.0f) {
        t = 0.0f;
        oldvalue = target;
        Show(target);
        d = Delay;
    }
}

void UIUpdate::CountUp(int32_t from, int32_t to) {
    oldvalue = from;
    newValue = to;
    t = 0.0f;
    d = Delay;
    Show(from);
}

void UIUpdate::coinUpdate(int value) {
    newValue = value;
    // While t is 0 no step has been taken, so the start value stands and only the target changes.
    if (t != 0.0f) {
        t = 0.0f;
        const engine::Text* label = Text.Get();
        oldvalue = label ? ReadInteger(label->text) : 0;
    }
}

}  // namespace ui
