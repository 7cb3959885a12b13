#pragma once

// Render may read the engine's scene but no saved game data.
#include "core/GameData.h"
#include "engine/World.h"
