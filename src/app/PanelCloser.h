#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/DesktopConfig.h"

namespace engine {
class World;
}

namespace app {

// What the Escape key does: taps the close button of the top-most open panel, as a player's
// finger would.
class PanelCloser {
public:
    explicit PanelCloser(std::vector<DesktopConfig::EscapeTarget> targets)
        : m_targets(std::move(targets)) {}

    // Presses the button of the first listed panel that is active and whose button is active
    // and interactable; the pressed button's full path ("Root/.../Button", as a script's tap
    // takes it), or nothing when no panel qualified or a canvas above covers that button.
    std::optional<std::string> CloseTopPanel(engine::World& world) const;

private:
    std::vector<DesktopConfig::EscapeTarget> m_targets;
};

}  // namespace app
