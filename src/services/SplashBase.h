#pragma once

#include "engine/Component.h"

namespace services {

// A splash screen: told when to move on from its intro to loading.
class SplashBase : public engine::Component {
public:
    virtual void OnAccept() = 0;
};

}  // namespace services
