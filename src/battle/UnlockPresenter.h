#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/Vec3.h"

namespace engine {
class SceneObject;
}

namespace battle {

// What a merge hands a character produced for the first time to: the new unlock panel. Each
// showing returns the merge's wait, a routine that ends when the panel lets the merge go on.
// Characters handed over while one is on show wait for their own turn.
class UnlockPresenter : public engine::Component {
public:
    // A character has been handed over and its panel is not done with yet (the transition, the
    // panel on show, or a turn still to come): the preparation holds still meanwhile.
    virtual bool Busy() const = 0;
    // Shows the panel at once.
    virtual engine::Routine ShowNewUnlockPanel(int ID) = 0;
    // Takes over `currentObject` (the unit on the merge's cell) for a camera transition that
    // ends with the panel; the unit is gone when the wait ends.
    virtual engine::Routine ShowNewUnlockPanel(int ID, engine::Vec3 camPosition,
                                               engine::Vec3 camRotation,
                                               engine::SceneObject& currentObject) = 0;
};

}  // namespace battle
