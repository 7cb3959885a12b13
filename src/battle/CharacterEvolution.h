#pragma once

#include <string>

#include "battle/EvolutionStage.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/WorldRef.h"

namespace battle {

// Answers and records the evolution stage of each character; the stages live in the
// preference store as "Player_<id>_Evolved" (present means stage 2).
class CharacterEvolution : public engine::Cloneable<CharacterEvolution> {
public:
    static inline engine::WorldRef<CharacterEvolution> Instance;

    // Enemy units toss a coin; the player's characters read their evolution flag.
    static EvolutionStage GetStage(bool isAI, int PlayerID);
    // 1 when the evolution flag of ID is present, else 0.
    int GetData(int ID);
    void SaveDataInPrefs(const std::string& Key);

    static std::string EvolvedKey(int ID) { return "Player_" + std::to_string(ID) + "_Evolved"; }

    void OnCreate() override;
};

}  // namespace battle
