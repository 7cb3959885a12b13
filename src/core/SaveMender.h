#pragma once

#include <string>
#include <vector>

#include "engine/PrefStore.h"

namespace core {

// Brings the values of a save back within what the game itself could have written, before
// the game reads them: an edited or damaged value would otherwise be read one way here and
// another way there (a negative level kept by one counter and zeroed by the other, a sound
// flag of 5 turning every volume up five times).
class SaveMender {
public:
    // What the catalogue holds, for the saved cells.
    struct Limits {
        int meleeLevels = 0;
        int projectileLevels = 0;
    };

    // Mends every value out of its range and logs each mended key once, with the value found
    // and the one written; returns the mended keys.
    static std::vector<std::string> Mend(engine::PrefStore& prefs, const Limits& limits);
};

}  // namespace core
