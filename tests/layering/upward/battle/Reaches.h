#pragma once

// Battle reaching up into the screens: the include check must name this file.
#include "battle/Below.h"
#include "ui/Above.h"
