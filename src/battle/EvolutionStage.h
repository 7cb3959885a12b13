#pragma once

namespace battle {

// Which visual variant of a catalogue entry a unit uses.
enum class EvolutionStage { Stage_1 = 0, Stage_2 = 1 };

}  // namespace battle
