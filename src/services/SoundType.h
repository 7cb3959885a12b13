#pragma once

namespace services {

// Kinds by which sounds are requested.
enum class SoundType {
    BG = 0,
    BtnClick = 1,
    Hit = 2,
    Laser = 3,
    Spark = 4,
    Battle = 5,
    Spawn = 6,
    Sucess = 7,
    Fail = 8,
    Exposion = 9,
    merge = 10,
};

const char* SoundTypeName(SoundType type);

}  // namespace services
