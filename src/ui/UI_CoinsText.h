#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Vec3.h"

namespace ui {

// Pops a short-lived coin text where an enemy unit is hit. For now it records each request,
// for tests and the state dump.
class UI_CoinsText : public engine::Cloneable<UI_CoinsText> {
public:
    struct Request {
        engine::Vec3 worldPoint;
        std::string text;
        double time;
    };

    static engine::Ref<UI_CoinsText> Instance;

    void Spawn(engine::Vec3 worldPoint, std::string text);
    // Every request, in order.
    const std::vector<Request>& Requests() const { return m_requests; }

    void OnCreate() override;

private:
    std::vector<Request> m_requests;
};

}  // namespace ui
