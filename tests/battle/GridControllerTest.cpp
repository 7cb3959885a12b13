/*
 * Checks the searches over a whole grid and the switching of its cell markers. The search cases
 * set occupancy flags directly instead of placing units, and translate the returned cell into an
 * index so a table can state the answer. Marker checks compare both grids, to show that a change
 * stays within the one addressed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridFixture.h"
#include "battle/GridBox.h"
#include "battle/GridController.h"
#include "engine/Log.h"

namespace battletest {
namespace {

// Index of `box` in the grid, -1 for none.
int IndexOf(const battle::GridController& grid, const battle::GridBox* box) {
    // Compares by identity. A null result from a search becomes -1 only as long as the grid itself
    // holds no empty handle, since that would match null.
    for (size_t i = 0; i < grid.Grid.size(); ++i) {
        if (grid.Grid[i].Get() == box) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST(GridControllerSearch, FirstFreeCellAndMiddleCell) {
    struct Case {
        const char* name;
        std::vector<int> occupied;
        int empty;
        int middle;
    };
    // The middle is index 5 or nothing: with only 5 taken, eight cells are free and the middle
    // search still gives -1.
    const Case cases[] = {
        {"all free", {}, 0, 5},
        {"0 and 1 taken", {0, 1}, 2, 5},
        {"a gap is found first", {0, 2}, 1, 5},
        {"only the middle taken", {5}, 0, -1},
        {"only the middle free", {0, 1, 2, 3, 4, 6, 7, 8}, 5, 5},
        {"all taken", {0, 1, 2, 3, 4, 5, 6, 7, 8}, -1, -1},
    };
    GridFixture f;
    battle::GridController& grid = *f.aiGrid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture serves all cases, so flags left by the previous case must be cleared first.
        for (const auto& cell : grid.Grid) {
            cell->IsOqupied = false;
        }
        // The searches read the flag alone.
        for (int i : c.occupied) {
            grid.Grid[static_cast<size_t>(i)]->IsOqupied = true;
        }
        EXPECT_EQ(IndexOf(grid, grid.GetEmptyBox()), c.empty);
        EXPECT_EQ(IndexOf(grid, grid.GetMiddleBox()), c.middle);
    }
}

TEST(GridControllerSearch, GridWithoutACell5HasNoMiddle) {
    // Five cells have indices 0 to 4, so index 5 lies past the end; the search must give null and
    // a warning naming the grid.
    GridFixture f({.enemyCells = 5});
    engine::LogCapture log;
    EXPECT_EQ(f.aiGrid->GetMiddleBox(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "EnemyGrid"));
    // The first-free search does not depend on the grid's size and still finds cell 0.
    EXPECT_EQ(IndexOf(*f.aiGrid, f.aiGrid->GetEmptyBox()), 0);
}

TEST(GridControllerMarkers, ActiveGridShowsAndHidesEveryMarkerOfItsGridOnly) {
    GridFixture f;
    auto markers = [](const battle::GridController& grid) {
        std::vector<bool> out;
        for (const auto& cell : grid.Grid) {
            out.push_back(cell->SpriteBox->Enabled());
        }
        return out;
    };
    // Vector equality compares lengths too, so these also require nine cells in the grid.
    const std::vector<bool> shown(9, true);
    const std::vector<bool> hidden(9, false);
    f.playerGrid->ActiveGrid(false);
    EXPECT_EQ(markers(*f.playerGrid), hidden);
    // The other grid was never switched, so it still has its initial, visible markers.
    EXPECT_EQ(markers(*f.aiGrid), shown);
    f.playerGrid->ActiveGrid(true);
    EXPECT_EQ(markers(*f.playerGrid), shown);
}

}  // namespace
}  // namespace battletest
