#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace battle {

class GridBox;

// A placement grid: its cells in search order; cell 5 is the middle cell a boss stands in.
class GridController : public engine::Cloneable<GridController> {
public:
    std::vector<engine::Ref<GridBox>> Grid;

    // The first free cell in array order; null when every cell is occupied.
    GridBox* GetEmptyBox();
    // Cell 5 when it is free; null when it is occupied (or the grid has no cell 5).
    GridBox* GetMiddleBox();
    // Shows or hides every cell's floor marker.
    void ActiveGrid(bool action);

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("Grid", &GridController::Grid)};
    }
};

}  // namespace battle
