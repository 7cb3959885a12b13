/*
 * Keeps a shrinking pool of undrawn indices and takes a random one out at each draw.
 */
#include "battle/SequenceRandom.h"

#include <string>

#include "engine/Log.h"
#include "engine/Random.h"

namespace battle {

void SequenceRandom::InitilizeRandom(int length) {
    initlength = length;
    Rand.clear();
    // A length of zero or below leaves the pool empty, and draws then return -1.
    for (int32_t i = 0; i < length; ++i) {
        Rand.push_back(i);
    }
}

int SequenceRandom::getSequenceRandom() {
    if (Rand.empty()) {
        InitilizeRandom(initlength);
    }
    if (Rand.empty()) {
        engine::Log::Error("SequenceRandom: no value to draw (initialised with length " +
                           std::to_string(initlength) + ")");
        return -1;
    }
    int i = engine::Random::Range(0, static_cast<int>(Rand.size()));
    int32_t value = Rand[static_cast<size_t>(i)];
    // With length 3, drawing position 1 from {0, 1, 2} returns 1 and leaves {0, 2}.
    Rand.erase(Rand.begin() + i);
    return value;
}

}  // namespace battle
