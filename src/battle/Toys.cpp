/*
 * Picks a unit's template for one side from the stage that CharacterEvolution reports.
 */
#include "battle/Toys.h"

#include "battle/CharacterEvolution.h"
#include "battle/ObjProperties.h"
#include "engine/Log.h"

namespace battle {

ObjProperties* Toys::GetObj(bool isAI) const {
    // Toy_1 also supplies the UniquePlayerID for the stage lookup, so an entry without it yields
    // null even when Toy_2 is set.
    ObjProperties* first = Toy_1.Get();
    if (!first) {
        engine::Log::Error("Toys: the entry has no stage-1 template");
        return nullptr;
    }
    switch (CharacterEvolution::GetStage(isAI, first->UniquePlayerID)) {
        case EvolutionStage::Stage_1:
            return first;
        case EvolutionStage::Stage_2:
            return Toy_2.Get();
    }
    engine::Log::Error("Stage Does Not Exist");
    return nullptr;
}

}  // namespace battle
