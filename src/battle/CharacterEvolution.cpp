/*
 * Chooses a unit's evolution stage: enemies draw 0 or 1 at random, while player units read a saved
 * flag by their id.
 */
#include "battle/CharacterEvolution.h"

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"

namespace battle {

namespace {
// Only the key's presence counts, not its value: even a stored 0 would read as 1. SaveDataInPrefs
// must therefore be given the string EvolvedKey makes for the id.
int ReadFlag(int ID) {
    return engine::World::Current().Prefs().HasKey(CharacterEvolution::EvolvedKey(ID)) ? 1 : 0;
}
}  // namespace

void CharacterEvolution::OnCreate() {
    // The first component stays in charge while it exists.
    if (!Instance) {
        Instance = this;
    }
}

EvolutionStage CharacterEvolution::GetStage(bool isAI, int PlayerID) {
    if (isAI) {
        return static_cast<EvolutionStage>(engine::Random::Range(0, 2));
    }
    if (CharacterEvolution* evolution = Instance.Get()) {
        return static_cast<EvolutionStage>(evolution->GetData(PlayerID));
    }
    // The flag is all there is to know, so a scene without the component still answers.
    engine::Log::Warning("CharacterEvolution: no instance; reading the evolution flag directly");
    return static_cast<EvolutionStage>(ReadFlag(PlayerID));
}

int CharacterEvolution::GetData(int ID) {
    return ReadFlag(ID);
}

void CharacterEvolution::SaveDataInPrefs(const std::string& Key) {
    engine::World::Current().Prefs().SetInt(Key, 1);
}

}  // namespace battle
