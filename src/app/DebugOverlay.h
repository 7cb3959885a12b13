#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/FrameProfile.h"
#include "app/ProcessMemory.h"
#include "app/SceneCounts.h"
#include "engine/Vec2.h"
#include "engine/ui/Rect.h"
#include "render/OverlayDrawList.h"

namespace app {

// The window's debug overlay (F3, off by default): a frame time graph, the time of logic,
// physics, render and swap within a frame, draw calls, the scene's counts and memory, a button
// per quality level, and pause and step for going through the game frame by frame.
//
// It draws through an OverlayDrawList and takes its own clicks, with no scene objects, so
// that showing it changes nothing the game can see. Coordinates are game pixels, y up.
class DebugOverlay {
public:
    // The figures shown as text; the host refreshes them a few times a second.
    struct Figures {
        uint64_t drawCalls = 0;
        SceneCounts scene;
        ProcessMemory memory;
        int quality = 0;
    };
    enum class Action { None, Quality, TogglePause, Step };
    struct Press {
        bool consumed = false;  // on the panel: the game must not get the press
        Action action = Action::None;
        int quality = 0;  // for Action::Quality
    };

    static constexpr size_t GraphFrames = 180;
    // The graph's full height, two frames of a 60 Hz display.
    static constexpr double GraphMs = 1000.0 / 30.0;
    static constexpr int QualityLevels = 3;

    bool Visible() const { return m_visible; }
    void Toggle();
    bool Paused() const { return m_paused; }
    // True once for each press of Step while paused: the host steps one frame then.
    bool TakeStep();

    // Lays the panel out for a game area of width x height pixels and draws it into `out`
    // (cleared first). Presses are tested against the last layout built.
    void Build(const FrameProfile& frames, const Figures& figures, int width, int height,
               render::OverlayDrawList& out);
    // A press at p: the button under it acts (pause and step here, quality for the host).
    Press PressAt(engine::Vec2 p);

    // For tests: where the last layout put the panel and its buttons.
    const engine::Rect& PanelRect() const { return m_panel; }
    const engine::Rect& QualityButton(int level) const { return m_quality[level]; }
    const engine::Rect& PauseButton() const { return m_pause; }
    const engine::Rect& StepButton() const { return m_step; }

private:
    void Button(render::OverlayDrawList& out, const engine::Rect& rect, const std::string& label,
                bool highlighted, bool enabled, float fontSize) const;

    bool m_visible = false;
    bool m_paused = false;
    int m_pendingSteps = 0;
    bool m_laidOut = false;
    engine::Rect m_panel;
    engine::Rect m_quality[QualityLevels];
    engine::Rect m_pause;
    engine::Rect m_step;
};

}  // namespace app
