#pragma once

#include "engine/Component.h"

namespace services {

// Stands in for the splash screen: loads the gameplay scene as soon as it runs.
class SplashLoader : public engine::Cloneable<SplashLoader> {
public:
    int gameplayBuildIndex = 1;
    void OnStart() override;
};

}  // namespace services
