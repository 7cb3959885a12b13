/*
 * Maps each sound kind to a fixed string spelled exactly like its enumerator, for use in log text.
 */
#include "services/SoundType.h"

namespace services {

const char* SoundTypeName(SoundType type) {
    switch (type) {
        case SoundType::BG:
            return "BG";
        case SoundType::BtnClick:
            return "BtnClick";
        case SoundType::Hit:
            return "Hit";
        case SoundType::Laser:
            return "Laser";
        case SoundType::Spark:
            return "Spark";
        case SoundType::Battle:
            return "Battle";
        case SoundType::Spawn:
            return "Spawn";
        case SoundType::Sucess:
            return "Sucess";
        case SoundType::Fail:
            return "Fail";
        case SoundType::Exposion:
            return "Exposion";
        case SoundType::merge:
            return "merge";
    }
    // Reached only by a value outside the enumerators, such as a cast from 11. Without a default
    // case, compilers can warn when a new kind lacks its name.
    return "unknown";
}

}  // namespace services
