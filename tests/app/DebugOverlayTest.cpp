#include "app/DebugOverlay.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using app::DebugOverlay;
using app::FrameProfile;
using engine::Rect;

FrameProfile Frames(int count, double ms) {
    FrameProfile p;
    for (int i = 0; i < count; ++i) {
        p.AddZone("frame", 0, ms);
        p.EndFrame();
    }
    return p;
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.XMax() <= outer.XMax() + 1e-3f &&
           inner.YMax() <= outer.YMax() + 1e-3f;
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.XMax() && b.x < a.XMax() && a.y < b.YMax() && b.y < a.YMax();
}

// Shown or not, the overlay never takes a press it did not draw under: hidden, it takes none.
TEST(DebugOverlayTest, HiddenItDrawsNothingAndTakesNoPress) {
    DebugOverlay overlay;
    render::OverlayDrawList list;
    list.quads.push_back({});  // stale content is cleared
    overlay.Build(Frames(10, 16), {}, 540, 960, list);
    EXPECT_TRUE(list.quads.empty());
    EXPECT_TRUE(list.labels.empty());
    EXPECT_FALSE(overlay.PressAt({20, 940}).consumed);

    overlay.Toggle();
    // Shown but not laid out yet: nothing is where a press could land.
    EXPECT_FALSE(overlay.PressAt({20, 940}).consumed);
    overlay.Build(Frames(10, 16), {}, 540, 960, list);
    EXPECT_FALSE(list.quads.empty());
    EXPECT_TRUE(overlay.PressAt(overlay.PanelRect().Center()).consumed);
    EXPECT_FALSE(overlay.PressAt({270, 100}).consumed);  // the game below it
}

// At any window size the panel sits in the game area, top-left, and its buttons in the panel
// without overlapping one another.
TEST(DebugOverlayTest, LayoutFitsTheAreaAtEverySize) {
    for (auto [w, h] :
         {std::pair{270, 480}, std::pair{540, 960}, std::pair{1080, 1920}, std::pair{2160, 3840}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        DebugOverlay overlay;
        overlay.Toggle();
        render::OverlayDrawList list;
        overlay.Build(Frames(300, 16), {}, w, h, list);
        const Rect area(0, 0, static_cast<float>(w), static_cast<float>(h));
        const Rect& panel = overlay.PanelRect();
        EXPECT_TRUE(Inside(panel, area));
        EXPECT_GT(panel.YMax(), static_cast<float>(h) * 0.9f);
        EXPECT_LT(panel.x, static_cast<float>(w) * 0.1f);
        const Rect buttons[] = {overlay.QualityButton(0), overlay.QualityButton(1),
                                overlay.QualityButton(2), overlay.PauseButton(),
                                overlay.StepButton()};
        for (size_t i = 0; i < std::size(buttons); ++i) {
            EXPECT_TRUE(Inside(buttons[i], panel)) << "button " << i;
            for (size_t j = i + 1; j < std::size(buttons); ++j) {
                EXPECT_FALSE(Overlap(buttons[i], buttons[j])) << i << " and " << j;
            }
        }
        for (const auto& q : list.quads) {
            EXPECT_TRUE(Inside(q.rect, panel));
        }
    }
}

// One bar a frame for the latest frames, the slow ones capped at the graph's height in the
// warning colour.
TEST(DebugOverlayTest, TheGraphShowsTheLatestFramesCapped) {
    DebugOverlay overlay;
    overlay.Toggle();
    render::OverlayDrawList few;
    overlay.Build(Frames(5, 10), {}, 540, 960, few);
    render::OverlayDrawList many;
    FrameProfile p = Frames(DebugOverlay::GraphFrames + 50, 10);
    p.AddZone("frame", 0, 500);  // one very slow frame, the latest
    p.EndFrame();
    overlay.Build(p, {}, 540, 960, many);
    EXPECT_EQ(many.quads.size() - few.quads.size(), DebugOverlay::GraphFrames - 5);
    // Quads: panel, graph back, then the bars from the latest frame on.
    const auto& slow = many.quads[2];
    const auto& normal = many.quads[3];
    const auto& graph = many.quads[1].rect;
    EXPECT_FLOAT_EQ(slow.rect.height, graph.height);
    EXPECT_LT(normal.rect.height, graph.height / 2);
    EXPECT_GT(slow.color.r, slow.color.g);      // red
    EXPECT_GT(normal.color.g, normal.color.r);  // green
    EXPECT_GT(slow.rect.x, normal.rect.x);      // the latest on the right
}

TEST(DebugOverlayTest, ButtonsPickQualityPauseAndStepFrameByFrame) {
    DebugOverlay overlay;
    overlay.Toggle();
    render::OverlayDrawList list;
    DebugOverlay::Figures figures;
    figures.quality = 1;
    overlay.Build(Frames(3, 16), figures, 540, 960, list);

    for (int level = 0; level < DebugOverlay::QualityLevels; ++level) {
        auto press = overlay.PressAt(overlay.QualityButton(level).Center());
        EXPECT_TRUE(press.consumed);
        EXPECT_EQ(press.action, DebugOverlay::Action::Quality);
        EXPECT_EQ(press.quality, level);
    }
    // Step does nothing while the game runs.
    EXPECT_EQ(overlay.PressAt(overlay.StepButton().Center()).action, DebugOverlay::Action::None);
    EXPECT_FALSE(overlay.TakeStep());

    EXPECT_EQ(overlay.PressAt(overlay.PauseButton().Center()).action,
              DebugOverlay::Action::TogglePause);
    EXPECT_TRUE(overlay.Paused());
    overlay.PressAt(overlay.StepButton().Center());
    overlay.PressAt(overlay.StepButton().Center());
    EXPECT_TRUE(overlay.TakeStep());
    EXPECT_TRUE(overlay.TakeStep());
    EXPECT_FALSE(overlay.TakeStep());  // one frame per press

    // Resuming drops steps not taken; closing the overlay gives the game its time back.
    overlay.PressAt(overlay.StepButton().Center());
    overlay.PressAt(overlay.PauseButton().Center());
    EXPECT_FALSE(overlay.Paused());
    overlay.PressAt(overlay.PauseButton().Center());
    EXPECT_FALSE(overlay.TakeStep());
    overlay.Toggle();
    EXPECT_FALSE(overlay.Paused());
    EXPECT_FALSE(overlay.PressAt(overlay.PauseButton().Center()).consumed);
}

TEST(DebugOverlayTest, ShowsTheFigures) {
    DebugOverlay overlay;
    overlay.Toggle();
    render::OverlayDrawList list;
    DebugOverlay::Figures f;
    f.drawCalls = 143;
    f.scene.objects = 512;
    f.scene.activeObjects = 430;
    f.scene.bodies = 36;
    f.scene.tweens = 12;
    f.scene.routines = 44;
    f.scene.sounds = 3;
    f.memory.residentBytes = 100ull << 20;
    f.memory.heapBytes = 40ull << 20;
    FrameProfile p;
    p.AddZone("physics", 2, 1.0);
    p.AddZone("logic", 1, 2.5);
    p.AddZone("render", 1, 4.0);
    p.AddZone("swap", 1, 8.0);
    p.AddZone("frame", 0, 15.0);
    p.EndFrame();
    overlay.Build(p, f, 540, 960, list);
    std::string text;
    for (const auto& l : list.labels) {
        text += l.text + "\n";
    }
    for (const char* expected :
         {"15.00 ms", "logic 2.50", "physics 1.00", "render 4.00", "swap 8.00", "draw calls 143",
          "objects 512 (430 active)", "bodies 36", "tweens 12", "routines 44", "sounds 3",
          "100.0 MB resident", "heap 40.0 MB", "Q0", "Q1", "Q2", "Pause", "Step"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    }
}

}  // namespace
