#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Component.h"

namespace engine {

// One state of an Animator: a looping state chosen by the value of the stage parameter, or a
// one-shot state entered on a trigger.
struct AnimatorState {
    std::string name;
    int stage = -1;       // state chosen while the stage parameter == stage
    std::string trigger;  // or a one-shot state entered on this trigger
    float length = 0.5f;  // one-shot length, then back to the stage state

    static AnimatorState Looping(std::string name, int stage) {
        return {std::move(name), stage, {}, 0.5f};
    }
    static AnimatorState OneShot(std::string name, std::string trigger, float length) {
        return {std::move(name), -1, std::move(trigger), length};
    }
};

// A small animation state machine driven by integer parameters and triggers by name. States
// change in OnUpdate, so a disabled animator holds its state while parameters still change.
class Animator : public Cloneable<Animator> {
public:
    std::vector<AnimatorState> states;
    // The integer parameter that picks the looping state.
    std::string stageParameter = "stage";

    void SetInteger(std::string_view name, int value);
    // 0 for a parameter never set.
    int GetInteger(std::string_view name) const;
    // Armed until a one-shot state consumes it or ResetTrigger clears it.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    // How often SetTrigger was called with this name.
    int TriggerCount(std::string_view name) const;

    // Empty until the first update, or when no state matches.
    const std::string& CurrentState() const { return m_current; }
    // Seconds of game time spent in the current state.
    float StateTime() const { return m_stateTime; }

    void OnUpdate() override;

private:
    const AnimatorState* FindStageState(int stage) const;
    const AnimatorState* FindCurrent() const;
    void Enter(const std::string& name);

    std::map<std::string, int, std::less<>> m_integers;
    std::set<std::string, std::less<>> m_armed;
    std::map<std::string, int, std::less<>> m_triggerCounts;
    std::string m_current;
    bool m_inOneShot = false;
    float m_stateTime = 0;
};

}  // namespace engine
