/*
 * Checks the layer table behind PhysicsLayers: names to numbers and back, masks built from names,
 * the collision matrix with its revision number, and the refusal of numbers out of range. The
 * table is reached through static calls and outlives a test, so the fixture resets it around each
 * one. Log output is read through a LogCapture created before the calls that write to it.
 */
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/physics/PhysicsLayers.h"

using engine::PhysicsLayers;

namespace {

// The reset before a test drops what earlier ones defined; the reset after it keeps its names and
// matrix from leaking onward.
class PhysicsLayersTest : public ::testing::Test {
protected:
    PhysicsLayersTest() { PhysicsLayers::Reset(); }
    ~PhysicsLayersTest() override { PhysicsLayers::Reset(); }
};

TEST_F(PhysicsLayersTest, NamesMasksAndReset) {
    EXPECT_EQ(PhysicsLayers::NameToLayer("Default"), 0);
    EXPECT_EQ(PhysicsLayers::NameToLayer("Units"), -1);
    EXPECT_EQ(PhysicsLayers::NameToLayer(""), -1) << "unnamed layers are not found by ''";
    PhysicsLayers::Define(8, "Units");
    PhysicsLayers::Define(31, "Top");
    EXPECT_EQ(PhysicsLayers::NameToLayer("Units"), 8);
    EXPECT_EQ(PhysicsLayers::LayerToName(8), "Units");
    // Layer 5 exists but has no name, 40 is out of range; both give an empty string, so the result
    // does not tell them apart.
    EXPECT_EQ(PhysicsLayers::LayerToName(5), "");
    EXPECT_EQ(PhysicsLayers::LayerToName(40), "");
    EXPECT_EQ(PhysicsLayers::Mask({"Default", "Units"}), (1 << 0) | (1 << 8));
    // Layer 31 takes the top bit of a 32-bit mask, hence the unsigned comparison.
    EXPECT_EQ(static_cast<unsigned>(PhysicsLayers::Mask({"Top"})), 1u << 31);
    {
        engine::LogCapture log;
        // An unknown name adds no bit and logs a warning, while the other names still count: the
        // result is 256.
        EXPECT_EQ(PhysicsLayers::Mask({"Units", "Nope"}), 1 << 8);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Nope"));
    }
    PhysicsLayers::Reset();
    EXPECT_EQ(PhysicsLayers::NameToLayer("Units"), -1);
    EXPECT_EQ(PhysicsLayers::LayerToName(0), "Default");
}

TEST_F(PhysicsLayersTest, MatrixIsSymmetricAndRevised) {
    EXPECT_TRUE(PhysicsLayers::Collides(3, 9)) << "every pair collides by default";
    unsigned before = PhysicsLayers::Revision();
    PhysicsLayers::SetCollision(3, 9, false);
    EXPECT_FALSE(PhysicsLayers::Collides(3, 9));
    EXPECT_FALSE(PhysicsLayers::Collides(9, 3));
    EXPECT_TRUE(PhysicsLayers::Collides(3, 3));
    EXPECT_TRUE(PhysicsLayers::Collides(9, 10));
    EXPECT_NE(PhysicsLayers::Revision(), before);
    unsigned after = PhysicsLayers::Revision();
    // The same pair in reverse order is already off, so this call changes nothing.
    PhysicsLayers::SetCollision(9, 3, false);
    EXPECT_EQ(PhysicsLayers::Revision(), after) << "no change, no new revision";
    PhysicsLayers::SetCollision(7, 7, false);
    EXPECT_FALSE(PhysicsLayers::Collides(7, 7));
    PhysicsLayers::Reset();
    EXPECT_TRUE(PhysicsLayers::Collides(3, 9));
    EXPECT_TRUE(PhysicsLayers::Collides(7, 7));
}

TEST_F(PhysicsLayersTest, OutOfRangeIsRefusedWithALogLine) {
    engine::LogCapture log;
    PhysicsLayers::Define(32, "Beyond");
    PhysicsLayers::SetCollision(-1, 0, false);
    EXPECT_EQ(PhysicsLayers::NameToLayer("Beyond"), -1);
    EXPECT_TRUE(PhysicsLayers::Collides(0, 0));
    EXPECT_FALSE(PhysicsLayers::Collides(-1, 0)) << "no layer: nothing to collide with";
    // One line each for Define and SetCollision; the failed lookup and Collides(-1, 0) log
    // nothing.
    EXPECT_EQ(log.Entries().size(), 2u);
}

}  // namespace
