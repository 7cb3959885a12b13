#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "../../bench/AllocationCounter.h"
#include "../support/ShippedData.h"
#include "app/GameSession.h"
#include "engine/HeadlessHost.h"

namespace {

// The gameplay scene waiting for the player with a full grid of both families: once its
// first seconds have played, a frame allocates nothing, however long the player looks at it.
TEST(FrameAllocations, AnIdlePreparationFrameAllocatesNothing) {
    app::GameSession session(testsupport::ShippedContent(), {});
    engine::PrefStore& prefs = session.World().Prefs();
    prefs.SetInt("Tutorial", 1);
    for (int i = 0; i < 9; ++i) {
        const std::string cell = "Cell_" + std::to_string(i);
        prefs.SetInt("Grid_" + cell, 2);
        prefs.SetInt("GridHasProjectile_" + cell, i % 2);
    }
    session.Start(false);
    engine::HeadlessHost host(session.World());
    host.AdvanceSeconds(3);

    const std::size_t before = g_allocations;
    host.StepFrames(120);
    EXPECT_EQ(g_allocations - before, 0u);
}

}  // namespace
