#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"

namespace ui {

// The row of key icons in the HUD.
class KeyBar : public engine::Cloneable<KeyBar> {
public:
    std::vector<engine::Ref<engine::SceneObject>> keys;

    void VisitRefs(engine::RefVisitor& v) override { v.All(keys); }
};

}  // namespace ui
