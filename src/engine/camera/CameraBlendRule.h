#pragma once

#include <string>

#include "engine/camera/CameraBlend.h"

namespace engine {

// A blend for one pair of virtual cameras, named by their scene objects; AnyCamera on either
// side matches every camera.
struct CameraBlendRule {
    static constexpr const char* AnyCamera = "*";

    std::string from;
    std::string to;
    CameraBlend blend;
};

}  // namespace engine
