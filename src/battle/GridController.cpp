/*
 * Searches a placement grid in the order of its Grid array and switches its floor markers,
 * skipping references that no longer resolve. The searches reserve nothing, so two calls with no
 * placement in between give the same cell.
 */
#include "battle/GridController.h"

#include "battle/GridBox.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"

namespace battle {

namespace {
constexpr size_t MiddleCell = 5;
}

GridBox* GridController::GetEmptyBox() {
    for (const engine::Ref<GridBox>& cell : Grid) {
        GridBox* box = cell.Get();
        if (box && !box->IsOqupied) {
            return box;
        }
    }
    return nullptr;
}

GridBox* GridController::GetMiddleBox() {
    // Six cells pass, since 6 is above 5; five cells stop here.
    if (Grid.size() <= MiddleCell) {
        engine::Log::Warning("GridController " + GetSceneObject().Name() +
                             ": a grid needs six cells to have a middle cell");
        return nullptr;
    }
    GridBox* box = Grid[MiddleCell].Get();
    return box && !box->IsOqupied ? box : nullptr;
}

void GridController::ActiveGrid(bool action) {
    for (const engine::Ref<GridBox>& cell : Grid) {
        if (GridBox* box = cell.Get()) {
            if (engine::SpriteRenderer* marker = box->SpriteBox.Get()) {
                marker->SetEnabled(action);
            }
        }
    }
}

}  // namespace battle
