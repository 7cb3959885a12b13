#pragma once

// Screens may include the battle below them.
#include "battle/Below.h"
#include "engine/Ref.h"
