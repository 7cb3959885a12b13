#pragma once

#include "engine/Subsystem.h"

namespace app {

// Lets the outside services deliver what they owe (a rewarded ad closing, the store's review
// answer, an HTTP answer) at the start of a frame, on the main thread, as a platform callback
// would arrive.
class ServicePump : public engine::Subsystem {
public:
    void OnInput(engine::World& world) override;
};

}  // namespace app
