#pragma once

#include <cstdint>

#include "engine/Vec3.h"

namespace engine {

// The seeded random source of the current world (each world has its own, starting from the
// same state). Its sequence depends only on the seed, on every machine, so a seeded headless
// run repeats exactly.
class Random {
public:
    static void Seed(uint64_t seed);
    // An integer in [min, max); min when max <= min.
    static int Range(int min, int max);
    // A float in [min, max], both bounds included.
    static float Range(float min, float max);
    // A float in [0, 1].
    static float Value();
    // A point inside the unit sphere (or on its surface).
    static Vec3 InsideUnitSphere();
    static uint32_t NextU32();
};

}  // namespace engine
