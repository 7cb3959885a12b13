#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "battle/PlayerType.h"
#include "battle/SequenceRandom.h"
#include "battle/Toys.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/Vec3.h"
#include "engine/WorldRef.h"
#include "engine/physics/RaycastHit.h"

namespace engine {
class Camera;
class SceneObject;
class Text;
class Transform;
}  // namespace engine
namespace ui {
class UI_NewUnlock;
}

namespace battle {

class GridBox;
class GridController;
class ObjProperties;

// The army controller: owns both armies of a level, builds them on the grids, sells the
// player's units, lets the player drag and merge them, and runs the battle between them.
class PlayerController : public engine::Cloneable<PlayerController> {
public:
    static inline engine::WorldRef<PlayerController> instance;
    // Every purchase costs this much more per level shown to the player.
    static constexpr int32_t BasePrice = 15000;
    // The first run's balance, for the tutorial.
    static constexpr int32_t FirstRunCoins = 50000;
    static constexpr std::string_view gridTag = "GridPoint";

    engine::Ref<GridController> PlayerGrid;
    engine::Ref<GridController> AiGrid;
    std::vector<Toys> ToysList_Melee;
    std::vector<Toys> ToysList_Projectile;
    std::vector<Toys> ToysList_Bosses;
    // The living members of each army, in order of creation.
    std::vector<engine::Ref<ObjProperties>> PlayerObjects;
    std::vector<engine::Ref<ObjProperties>> AIObjects;
    bool IsFighiting = false;
    engine::Ref<engine::SceneObject> Battle_Btn;
    // Inactive until the player's army has won and the portal opens.
    engine::Ref<engine::SceneObject> finalPortal;
    engine::Ref<engine::SceneObject> enemyFinishPoint;
    // Enemy positions for the first pairing, drawn without replacement.
    SequenceRandom RandomAI;
    // The enemy drawn last by the first pairing, and the unit picked last by a re-pairing.
    engine::Ref<ObjProperties> AiOpponent;
    engine::Ref<ObjProperties> temp;
    bool portalCommand = false;

    // ---- Buying ----
    // Paid buy buttons, and the buy-for-a-video buttons shown in their place when the player
    // cannot pay.
    engine::Ref<engine::SceneObject> SpawnMelee_Btn;
    engine::Ref<engine::SceneObject> SpawnProjectile_Btn;
    engine::Ref<engine::SceneObject> FreeSpawnMelee_Btn;
    engine::Ref<engine::SceneObject> FreeSpawnProjectile_Btn;
    engine::Ref<engine::Text> SpawnPrizeMelee_Text;
    engine::Ref<engine::Text> SpawnPrizeProjectile_Text;
    // The price of the next unit of each family.
    int32_t SpawningPrize_Melee = 0;
    int32_t SpawningPrize_Projectile = 0;
    // Units of each family bought in this scene load, free ones included.
    int32_t SpawnedCount_Melee = 0;
    int32_t SpawnedCount_Projectile = 0;

    // ---- Drag, drop and merge ----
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
    // False while a merge waits for the new unlock panel; the panel sets it to let it go on.
    bool AllowMerge = true;
    // The merge in progress produced a character never produced before.
    bool upgraded = false;
    engine::Ref<ui::UI_NewUnlock> NewUnlockPanel;

    // Level reset: the purchase level and the enemy army of the current level.
    void Reset();
    // Restores the player's grid from the store, cell by cell.
    void LoadPlayers();
    // Buys one unit: `flag` is a paid purchase (charged once the tutorial is over), otherwise
    // the unit is free (a video's reward, the tutorial's first unit). Refused, with nothing
    // charged, when the player's grid has no free cell.
    void SpawnMeleeToy(bool flag);
    void SpawnProjectileToy(bool flag);
    // Buys one unit for a rewarded video; the unit comes when the reward does.
    void SpawnWithVideo(bool IsProjectile);
    // Both prices, the buy buttons, their labels and the coin label.
    void UpdateUI();
    // Creates a unit of `toy` at level `index` in `box` and enlists it in its army.
    void Spawn(const Toys& toy, int index, GridBox* box, PlayerType _PlayerType, bool Upgraded);
    // One band of the enemy army: units of levels [MinLevel, MaxLevel) until the health budget
    // is spent or the next unit does not fit.
    void SpawnAi(int MinLevel, int MaxLevel, int targetTotalHealth, bool isProjectile);

    // The battle button.
    void StartFight();
    void AssignRandomPlayer();
    // Gives `item` a random unit of the other army, unless it has an opponent or is dead.
    void AssignRandomOpponent(ObjProperties& item);
    // Told by every unit as it dies: re-pairs its survivor or ends the battle.
    void OnSomeoneDie(ObjProperties& item);

    // One step of the touch input: pick a unit up, drag it over the cells, or drop it.
    void ControllPlayer();
    // Ends the drag in progress (a move, a return or a merge) and saves the player's grid.
    void DropObj();
    // Merges the picked unit into the equal unit standing in `_Box`; waits for the new unlock
    // panel when the result is a new character.
    engine::Routine MergeObject(engine::Ref<GridBox> _Box, engine::Ref<ObjProperties> _PickObj);
    // Swaps every placed unit of character ItemNum for its stage-2 variant, in the same cell.
    void UpgradePlayers(int ItemNum);

    void OnCreate() override;
    // The opening step: the touch camera, then the saved grid or the first run's start.
    void OnStart() override;
    void OnUpdate() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    void SpawnToy(bool projectile, bool flag);
    // The first free cell of the player's grid that nothing has claimed: neither a waiting
    // merge nor the unit being dragged. Null when the grid is full.
    GridBox* EmptyPlayerCell() const;
    bool IsReserved(const GridBox& cell) const;
    // The player's cell behind a transform the touch ray met; null for anything else.
    GridBox* PlayerCellAt(engine::Transform& cellTransform) const;
    // Buy buttons can only be used while a bought unit would have a cell to stand in.
    void RefreshBuyAvailability();
    // Back into the cell it came from (which stays free while it is held).
    void ReturnHome(ObjProperties& unit);
    void SaveGrid();
    void GridColor(bool action);
    // The character was produced or evolved before.
    bool CheckForPlayerID(int id);
    void ShowSpawnButtons(bool shown);

    // The portal's transform; the first call starts opening it.
    engine::Transform* GetPortalTransform();
    engine::Routine OpenPortal(float delay);
    void EndBattle(PlayerType winners);

    // The result goes to the level flow once, even if a winner dies afterwards.
    bool m_resultReported = false;
    // Target cells of merges that wait for the new unlock panel: free, but promised to the
    // merged unit.
    std::vector<engine::Ref<GridBox>> m_reservedCells;
};

}  // namespace battle
