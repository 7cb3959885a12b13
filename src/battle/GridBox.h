#pragma once

#include <string>

#include "battle/PlayerType.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/SpriteRenderer.h"

namespace battle {

class ObjProperties;
struct Toys;

// One cell of a placement grid: room for one unit, a floor marker, and the saved state of the
// cell on the player's grid ("Grid_" and "GridHasProjectile_" + the cell's name).
class GridBox : public engine::Cloneable<GridBox> {
public:
    engine::Ref<ObjProperties> CarryObj;
    // Every operation tests this flag, not CarryObj.
    bool IsOqupied = false;
    engine::Ref<engine::SpriteRenderer> SpriteBox;

    // Creates a unit from the template `_obj` in this cell, growing in from nothing; does
    // nothing when the cell is occupied.
    void SpawnObj(ObjProperties& _obj, PlayerType _PlayerType, const Toys& _toy, bool Upgraded);
    // Takes the unit out of the cell (it stays where it is in the world and keeps naming this
    // cell as its ParentGridBox); null when the cell is free.
    ObjProperties* PickObj();
    // Puts an existing unit into this cell, sliding it onto the cell; does nothing when the
    // cell is occupied.
    void DropObj(ObjProperties& _obj);

    void Save();
    // Recreates the saved unit through the army controller.
    void Load();
    // Raises the highest saved level ("SpawnLevel") to this cell's saved level.
    void check();

    // The cell's keys in the preference store, made once for the cell's name: the grid is
    // saved often, and a save should not build strings.
    const std::string& LevelKey() const;
    const std::string& ProjectileKey() const;

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("CarryObj", &GridBox::CarryObj),
                          engine::MakeField("IsOqupied", &GridBox::IsOqupied),
                          engine::MakeField("SpriteBox", &GridBox::SpriteBox)};
    }

private:
    void MakeKeys() const;

    mutable std::string m_keysName;
    mutable std::string m_levelKey;
    mutable std::string m_projectileKey;
};

}  // namespace battle
