#include "app/StepInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app::StepInput;
using StepKind = StepInput::Kind;

// What the steps get, one action a step, until the queue is empty.
std::vector<std::string> Steps(StepInput& in) {
    std::vector<std::string> out;
    while (auto a = in.Take()) {
        const char* names[] = {"press", "move", "release", "escape"};
        std::string s = names[static_cast<int>(a->kind)];
        if (a->kind != StepKind::Escape) {
            s += " " + std::to_string(static_cast<int>(a->point.x)) + "," +
                 std::to_string(static_cast<int>(a->point.y));
        }
        out.push_back(s);
    }
    return out;
}

TEST(StepInputTest, OneActionAStepWithMovesMergedIntoTheLatest) {
    StepInput in;
    EXPECT_FALSE(in.Take());
    in.Push(StepKind::Move, {1, 1});
    in.Push(StepKind::Move, {2, 2});
    in.Push(StepKind::Press, {3, 3});
    in.Push(StepKind::Move, {4, 4});
    in.Push(StepKind::Move, {5, 5});
    in.Push(StepKind::Move, {6, 6});
    in.Push(StepKind::Release, {6, 6});
    in.Push(StepKind::Escape);
    EXPECT_EQ(Steps(in), (std::vector<std::string>{"move 2,2", "press 3,3", "move 6,6",
                                                   "release 6,6", "escape"}));
    EXPECT_TRUE(in.Empty());
}

// A script's release happens where the pointer is; a release elsewhere (a click without
// motion after the press, a finger lifted off the last move) first moves the pointer there.
TEST(StepInputTest, AReleaseAwayFromThePointerMovesItThereFirst) {
    StepInput in;
    in.Push(StepKind::Press, {10, 10});
    in.Push(StepKind::Release, {30, 10});
    in.Push(StepKind::Press, {50, 50});
    in.Push(StepKind::Release, {50, 50});
    EXPECT_EQ(Steps(in), (std::vector<std::string>{"press 10,10", "move 30,10", "release 30,10",
                                                   "press 50,50", "release 50,50"}));
    // Escape leaves the pointer where it was.
    in.Push(StepKind::Press, {7, 7});
    in.Push(StepKind::Escape);
    in.Push(StepKind::Release, {7, 7});
    EXPECT_EQ(Steps(in), (std::vector<std::string>{"press 7,7", "escape", "release 7,7"}));
}

}  // namespace
