#pragma once

#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/Vec3.h"
#include "engine/physics/RaycastHit.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine
namespace battle {

class GridBox;
class ObjProperties;
class PlayerController;
class UnlockPresenter;

// The army controller's touch input while the player prepares: picks a unit up under the
// finger, drags it over the player's cells and drops it there, back home, or onto an equal
// unit to merge the two into the next level. It announces the drops and the steps of a merge,
// for the tutorial and the spawn buttons to follow.
class GridDragger : public engine::Cloneable<GridDragger> {
public:
    static constexpr std::string_view gridTag = "GridPoint";

    engine::Ref<PlayerController> controller;
    // Physics layers the touch ray can hit: those of the player's cells.
    int Layer = 0;
    engine::Ref<engine::Camera> Cam;
    // The cell highlight, moved onto the cell under the finger, and its two looks.
    engine::Ref<engine::Transform> PlacementGrid;
    engine::Ref<engine::Transform> PlacementGridGreen;
    engine::Ref<engine::Transform> PlacementGridRed;
    engine::Ref<ObjProperties> PickedObj;
    // The cell the finger entered last in this press.
    engine::Ref<engine::Transform> LastSelectedBox;
    // The cell that receives the unit on release.
    engine::Ref<GridBox> grid;
    // Added to the ray's hit point to place the dragged unit.
    engine::Vec3 ObjDragOffset;
    // The last touch ray and what it met (its pointers are only read in the frame of the cast).
    engine::Ray ray;
    engine::RaycastHit hit;
    // False while a merge waits for the new unlock panel to let it go on.
    bool AllowMerge = true;
    // The merge in progress produced a character never produced before.
    bool upgraded = false;
    engine::Ref<UnlockPresenter> NewUnlockPanel;

    // A unit is about to be dropped into a free cell.
    engine::Event<> OnUnitPlaced;
    // A merge has begun: both units are out of the army.
    engine::Event<> OnMergeStarted;
    // The merge produced a character met before (or there is no panel to show a new one):
    // nothing holds it up.
    engine::Event<> OnMergeWithoutPanel;
    // The merge hands the target unit to the unlock panel's camera transition.
    engine::Event<> OnUnlockTransition;

    // One step of the touch input: pick a unit up, drag it over the cells, or drop it.
    void ControllPlayer();
    // Ends the drag in progress (a move, a return or a merge) and saves the player's grid.
    void DropObj();
    // Merges the picked unit into the equal unit standing in `_Box`; waits for the new unlock
    // panel when the result is a new character.
    engine::Routine MergeObject(engine::Ref<GridBox> _Box, engine::Ref<ObjProperties> _PickObj);
    // Swaps every placed unit of character ItemNum for its stage-2 variant, in the same cell.
    void UpgradePlayers(int ItemNum);
    // Nothing picked, no cell entered: as after a release.
    void ClearDrag();

    // The first free cell of the player's grid that nothing has claimed: neither a waiting
    // merge nor the unit being dragged. Null when the grid is full.
    GridBox* EmptyPlayerCell() const;
    // A merge has handed a new character over and the unlock panel is not done with it: the
    // grid, the shop and the battle button hold still until it is.
    bool UnlockPending() const;

    // No input once the battle has started.
    void OnUpdate() override;

    // The reserved cells are private but belong to the copied tree like the rest.
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("controller", &GridDragger::controller),
                          engine::MakeField("Layer", &GridDragger::Layer),
                          engine::MakeField("Cam", &GridDragger::Cam),
                          engine::MakeField("PlacementGrid", &GridDragger::PlacementGrid),
                          engine::MakeField("PlacementGridGreen", &GridDragger::PlacementGridGreen),
                          engine::MakeField("PlacementGridRed", &GridDragger::PlacementGridRed),
                          engine::MakeField("PickedObj", &GridDragger::PickedObj),
                          engine::MakeField("LastSelectedBox", &GridDragger::LastSelectedBox),
                          engine::MakeField("grid", &GridDragger::grid),
                          engine::MakeField("ObjDragOffset", &GridDragger::ObjDragOffset),
                          engine::MakeField("AllowMerge", &GridDragger::AllowMerge),
                          engine::MakeField("upgraded", &GridDragger::upgraded),
                          engine::MakeField("NewUnlockPanel", &GridDragger::NewUnlockPanel),
                          engine::MakeField("reservedCells", &GridDragger::m_reservedCells)};
    }

private:
    bool IsReserved(const GridBox& cell) const;
    // The player's cell behind a transform the touch ray met; null for anything else.
    GridBox* PlayerCellAt(engine::Transform& cellTransform) const;
    // Back into the cell it came from (which stays free while it is held).
    void ReturnHome(ObjProperties& unit);
    void SaveGrid();
    void GridColor(bool action);
    // The character was produced or evolved before.
    bool CheckForPlayerID(int id);

    // Target cells of merges that wait for the new unlock panel: free, but promised to the
    // merged unit, whose level they are saved with meanwhile.
    std::vector<engine::Ref<GridBox>> m_reservedCells;
    // Merges waiting for the panel; AllowMerge mirrors that none does.
    int m_waitingMerges = 0;
};

}  // namespace battle
