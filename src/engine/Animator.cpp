/*
 * Turns integer parameters and named triggers into one current state and the time spent in it. The
 * setters only record values. OnUpdate reads them later: it ages the state and ends an expired
 * one-shot, then looks for an armed trigger, and only then falls back to the looping state of the
 * stage parameter.
 */
#include "engine/Animator.h"

#include "engine/Time.h"

namespace engine {

namespace {
const std::string& NoState() {
    static const std::string none;
    return none;
}
}  // namespace

void Animator::SetInteger(std::string_view name, int value) {
    auto it = m_integers.find(name);
    if (it == m_integers.end()) {
        m_integers.emplace(std::string(name), value);
    } else {
        it->second = value;
    }
}

int Animator::GetInteger(std::string_view name) const {
    auto it = m_integers.find(name);
    return it == m_integers.end() ? 0 : it->second;
}

// Arming twice before an update still starts one one-shot, while the count rises by 2.
void Animator::SetTrigger(std::string_view name) {
    if (!m_armed.contains(name)) {
        m_armed.emplace(name);
    }
    auto it = m_triggerCounts.find(name);
    if (it == m_triggerCounts.end()) {
        m_triggerCounts.emplace(std::string(name), 1);
    } else {
        ++it->second;
    }
}

void Animator::ResetTrigger(std::string_view name) {
    auto it = m_armed.find(name);
    if (it != m_armed.end()) {
        m_armed.erase(it);
    }
}

bool Animator::IsTriggerSet(std::string_view name) const {
    return m_armed.contains(name);
}

int Animator::TriggerCount(std::string_view name) const {
    auto it = m_triggerCounts.find(name);
    return it == m_triggerCounts.end() ? 0 : it->second;
}

const AnimatorState* Animator::FindStageState(int stage) const {
    for (const AnimatorState& s : states) {
        // Triggered states are skipped because OneShot gives them stage -1, which a parameter of
        // -1 would match.
        if (s.trigger.empty() && s.stage == stage) {
            return &s;
        }
    }
    return nullptr;
}

const AnimatorState* Animator::FindCurrent() const {
    for (const AnimatorState& s : states) {
        if (s.name == m_current) {
            return &s;
        }
    }
    return nullptr;
}

void Animator::Enter(const std::string& name) {
    m_current = name;
    m_stateTime = 0;
}

void Animator::OnUpdate() {
    m_stateTime += Time::DeltaTime();
    if (m_inOneShot) {
        const AnimatorState* shot = FindCurrent();
        // A one-shot whose name is no longer in the list ends too, so the animator cannot stay
        // stuck in it.
        if (!shot || m_stateTime >= shot->length) {
            m_inOneShot = false;
        }
    }
    // A trigger interrupts whatever plays, a running one-shot included; in list order.
    for (const AnimatorState& s : states) {
        if (s.trigger.empty()) {
            continue;
        }
        auto armed = m_armed.find(s.trigger);
        if (armed != m_armed.end()) {
            m_armed.erase(armed);
            Enter(s.name);
            m_inOneShot = true;
            // One trigger per update: with two armed, the second stays armed and can interrupt on
            // the next update.
            return;
        }
    }
    if (m_inOneShot) {
        return;
    }
    const AnimatorState* looping = FindStageState(GetInteger(stageParameter));
    const std::string& wanted = looping ? looping->name : NoState();
    // Entering only on a change lets the time of a looping state keep growing.
    if (wanted != m_current) {
        Enter(wanted);
    }
}

}  // namespace engine
