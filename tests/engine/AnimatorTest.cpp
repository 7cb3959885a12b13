#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../support/Frame.h"
#include "engine/Animator.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace engine {
namespace {

class AnimatorTest : public testing::Test {
protected:
    AnimatorTest() {
        auto object = SceneObject::Create("Character");
        anim = &object->AddComponent<Animator>();
        anim->states = {AnimatorState::Looping("Idle", 0), AnimatorState::Looping("Walk", 1),
                        AnimatorState::OneShot("Swing", "Attack", 0.51f)};
        world.Add(std::move(object));
    }

    // Steps `frames` frames and notes every change of state with its frame number.
    void Record(int frames) {
        for (int i = 0; i < frames; ++i) {
            world.Step(Frame);
            ++frame;
            if (changes.empty() || changes.back().second != anim->CurrentState()) {
                changes.emplace_back(frame, anim->CurrentState());
            }
        }
    }

    World world;
    Animator* anim = nullptr;
    int frame = 0;
    std::vector<std::pair<int, std::string>> changes;
};

TEST_F(AnimatorTest, StageParameterPicksTheLoopingState) {
    EXPECT_EQ(anim->CurrentState(), "");
    EXPECT_EQ(anim->GetInteger("stage"), 0);
    Record(1);
    anim->SetInteger("stage", 1);
    Record(2);
    anim->SetInteger("stage", 7);  // no state for it
    Record(1);
    anim->SetInteger("stage", 0);
    Record(1);
    using Change = std::pair<int, std::string>;
    EXPECT_EQ(changes, (std::vector<Change>{{1, "Idle"}, {2, "Walk"}, {4, ""}, {5, "Idle"}}));
    EXPECT_EQ(anim->GetInteger("stage"), 0);
}

// A one-shot plays for its length, then the stage state resumes; a trigger during it
// restarts it, and the trigger is consumed each time.
TEST_F(AnimatorTest, TriggerPlaysAOneShotThenReturns) {
    anim->SetInteger("stage", 1);
    Record(1);
    anim->SetTrigger("Attack");
    EXPECT_TRUE(anim->IsTriggerSet("Attack"));
    Record(1);  // frame 2: swing starts
    EXPECT_FALSE(anim->IsTriggerSet("Attack"));
    Record(15);  // frame 17: a quarter second in
    EXPECT_NEAR(anim->StateTime(), 15 * Frame, 1e-4f);
    anim->SetTrigger("Attack");
    Record(40);
    using Change = std::pair<int, std::string>;
    // Restarted at frame 18, it lasts 31 frames: back to walking at frame 49.
    EXPECT_EQ(changes, (std::vector<Change>{{1, "Walk"}, {2, "Swing"}, {49, "Walk"}}));
    EXPECT_EQ(anim->TriggerCount("Attack"), 2);
    EXPECT_EQ(anim->TriggerCount("Die"), 0);
}

TEST_F(AnimatorTest, TriggerWithoutStateStaysArmedUntilReset) {
    anim->SetTrigger("Die");
    anim->SetTrigger("Die");
    Record(10);
    EXPECT_TRUE(anim->IsTriggerSet("Die"));
    EXPECT_EQ(anim->CurrentState(), "Idle");
    EXPECT_EQ(anim->TriggerCount("Die"), 2);
    anim->ResetTrigger("Die");
    EXPECT_FALSE(anim->IsTriggerSet("Die"));
    // A reset trigger no longer fires its state once one exists.
    anim->states.push_back(AnimatorState::OneShot("Fall", "Die", 1.0f));
    Record(1);
    EXPECT_EQ(anim->CurrentState(), "Idle");
}

TEST_F(AnimatorTest, DisabledAnimatorHoldsItsStateAndTime) {
    Record(1);
    anim->SetEnabled(false);
    anim->SetInteger("stage", 1);
    anim->SetTrigger("Attack");
    Record(30);
    EXPECT_EQ(anim->CurrentState(), "Idle");
    EXPECT_NEAR(anim->StateTime(), 0.0f, 1e-6f);
    anim->SetEnabled(true);
    Record(1);
    EXPECT_EQ(anim->CurrentState(), "Swing");
    EXPECT_EQ(anim->GetInteger("stage"), 1);
}

TEST_F(AnimatorTest, StateTimeFollowsGameTime) {
    Record(1);
    world.GetClock().SetTimeScale(0.5f);
    Record(60);
    EXPECT_EQ(anim->CurrentState(), "Idle");
    EXPECT_NEAR(anim->StateTime(), 30 * Frame, 1e-3f);
}

}  // namespace
}  // namespace engine
