#pragma once

#include <cstdint>
#include <vector>

namespace battle {

// Draws 0 .. initlength - 1 without replacement, refilling when every value has been drawn.
class SequenceRandom {
public:
    int32_t initlength = 0;
    // Values not yet drawn in the current cycle.
    std::vector<int32_t> Rand;

    void InitilizeRandom(int length);
    // The next value of the cycle; -1 (and a log line) when the sequence has no values.
    int getSequenceRandom();
};

}  // namespace battle
