/*
 * Draws the debug panel as quads and labels and turns presses on it into actions. Build computes
 * the layout afresh and stores the button rectangles that PressAt later tests, so a press has an
 * effect only after a Build that laid the panel out. Pause state and queued steps live here:
 * PressAt changes them, and the host reads them through Paused and TakeStep. A quality press is
 * merely reported, and the highlighted level follows the figures passed to Build.
 */
#include "app/DebugOverlay.h"

#include <algorithm>
#include <cstdio>

#include "app/StatsReport.h"

namespace app {

namespace {
using engine::Color;
using engine::Rect;

constexpr Color Panel{0.05f, 0.05f, 0.08f, 0.78f};
constexpr Color GraphBack{1, 1, 1, 0.08f};
constexpr Color Budget{1, 1, 1, 0.35f};
constexpr Color Good{0.35f, 0.85f, 0.4f, 1};
constexpr Color Late{0.95f, 0.8f, 0.25f, 1};
constexpr Color Bad{0.95f, 0.3f, 0.25f, 1};
constexpr Color Text{0.95f, 0.95f, 0.95f, 1};
constexpr Color Dim{0.6f, 0.6f, 0.65f, 1};
constexpr Color ButtonFace{0.25f, 0.25f, 0.32f, 1};
constexpr Color ButtonOn{0.35f, 0.5f, 0.9f, 1};
constexpr Color ButtonOff{0.18f, 0.18f, 0.22f, 1};

// The budget line and colours of a 60 Hz frame.
constexpr double FrameBudgetMs = 1000.0 / 60.0;

// The zone's mean over the graph's frames, 0 when no frame had it.
double MeanOf(const FrameProfile& frames, const char* zone) {
    int index = frames.ZoneIndex(zone);
    return index < 0 ? 0.0 : frames.MeanZoneMs(static_cast<size_t>(index), 60);
}

template <class... Args>
std::string Printf(const char* pattern, Args... args) {
    // Longer text is cut to 199 characters plus the terminator. The pattern must match the
    // argument types, since the template forwards them unchecked to a C variadic function.
    char line[200];
    std::snprintf(line, sizeof line, pattern, args...);
    return line;
}
}  // namespace

void DebugOverlay::Toggle() {
    m_visible = !m_visible;
    if (!m_visible) {
        // Closing the overlay gives the game back its time.
        m_paused = false;
        // Dropping unspent steps keeps the next pause from starting with leftover ones.
        m_pendingSteps = 0;
        m_laidOut = false;
    }
}

// Spends one queued step per call, so three presses of Step between two frames still advance three
// frames, one at a time.
bool DebugOverlay::TakeStep() {
    if (!m_paused || m_pendingSteps == 0) {
        return false;
    }
    --m_pendingSteps;
    return true;
}

void DebugOverlay::Button(render::OverlayDrawList& out, const Rect& rect, const std::string& label,
                          bool highlighted, bool enabled, float fontSize) const {
    out.quads.push_back({rect, highlighted ? ButtonOn : enabled ? ButtonFace : ButtonOff});
    // Text width is estimated, not measured, at 0.55 of the font size per byte: "Pause" at size 14
    // counts as 38.5 pixels. A label too wide for its button starts at the left edge instead of
    // sticking out on that side.
    const float textWidth = static_cast<float>(label.size()) * fontSize * 0.55f;
    out.labels.push_back({rect.x + std::max(0.0f, (rect.width - textWidth) * 0.5f),
                          rect.YMax() - (rect.height - fontSize * 1.2f) * 0.5f, label,
                          static_cast<int>(fontSize), enabled ? Text : Dim});
}

void DebugOverlay::Build(const FrameProfile& frames, const Figures& figures, int width, int height,
                         render::OverlayDrawList& out) {
    out.Clear();
    // Cleared before the early return, so that rectangles from an older layout take no presses
    // when nothing is drawn.
    m_laidOut = false;
    if (!m_visible || width <= 0 || height <= 0) {
        return;
    }
    // Sized by the game area, so that it reads the same at any window size.
    const float s = std::max(0.5f, static_cast<float>(height) / 960.0f);
    const float margin = 8 * s;
    const float pad = 8 * s;
    const float font = 14 * s;
    const float line = 18 * s;
    // A narrow game area shrinks the panel to fit between the margins; 540 x 960 leaves 524, so
    // the full 440 is used.
    const float panelWidth = std::min(static_cast<float>(width) - 2 * margin, 440 * s);
    const float graphHeight = 60 * s;
    const float buttonHeight = 26 * s;
    constexpr int textLines = 4;
    // This sum must match the steps y takes below, or the buttons leave the panel and PressAt
    // ignores them there. At scale 1 it is 8 + 18 + 60 + 8 + 72 + 8 + 26 + 8 = 208.
    const float panelHeight =
        pad + line + graphHeight + pad + textLines * line + pad + buttonHeight + pad;
    const float left = margin;
    const float top = static_cast<float>(height) - margin;
    m_panel = Rect(left, top - panelHeight, panelWidth, panelHeight);
    out.quads.push_back({m_panel, Panel});

    float y = top - pad;
    const float x = left + pad;
    const float inner = panelWidth - 2 * pad;
    const double frameMs = frames.MeanFrameMs(60);
    out.labels.push_back(
        {x, y,
         Printf("debug (F3)   %.1f fps   %.2f ms%s", frameMs > 0 ? 1000.0 / frameMs : 0.0, frameMs,
                m_paused ? "   paused" : ""),
         static_cast<int>(font), Text});
    y -= line;

    // The graph: the latest frame on the right, one bar a frame, the 60 Hz budget as a line.
    const Rect graph(x, y - graphHeight, inner, graphHeight);
    out.quads.push_back({graph, GraphBack});
    const size_t shown = std::min(frames.FrameCount(), GraphFrames);
    // The width is set by the full frame count, not by those recorded so far, so bars keep their
    // size and a short history leaves the left side empty.
    const float barWidth = inner / static_cast<float>(GraphFrames);
    for (size_t i = 0; i < shown; ++i) {
        const double ms = frames.FrameMs(i);
        // Frames longer than GraphMs are clipped to the graph's top and told apart by colour; the
        // minimum of one pixel below keeps very short frames visible.
        const float h = static_cast<float>(std::min(ms / GraphMs, 1.0)) * graphHeight;
        const float bx = graph.XMax() - static_cast<float>(i + 1) * barWidth;
        out.quads.push_back({Rect(bx, graph.y, std::max(barWidth - 1, 1.0f), std::max(h, 1.0f)),
                             ms <= FrameBudgetMs ? Good
                             : ms <= GraphMs     ? Late
                                                 : Bad});
    }
    // 16.7 of 33.3 ms puts the line at half the graph's height. It is drawn after the bars so that
    // they don't cover it.
    const float budgetY = graph.y + static_cast<float>(FrameBudgetMs / GraphMs) * graphHeight;
    out.quads.push_back({Rect(graph.x, budgetY, inner, std::max(1.0f, s)), Budget});
    y -= graphHeight + pad;

    const ProcessMemory& m = figures.memory;
    const SceneCounts& c = figures.scene;
    // The array size also sets the panel height, so a new line of text needs textLines raised with
    // it.
    const std::string lines[textLines] = {
        Printf("logic %.2f  physics %.2f  render %.2f  swap %.2f ms", MeanOf(frames, "logic"),
               MeanOf(frames, "physics"), MeanOf(frames, "render"), MeanOf(frames, "swap")),
        Printf("draw calls %llu   objects %zu (%zu active)",
               static_cast<unsigned long long>(figures.drawCalls), c.objects, c.activeObjects),
        Printf("bodies %zu   tweens %zu   routines %zu   sounds %zu", c.bodies, c.tweens,
               c.routines, c.sounds),
        "memory " + StatsReport::Megabytes(m.residentBytes) + " resident, heap " +
            StatsReport::Megabytes(m.heapBytes),
    };
    for (const std::string& l : lines) {
        out.labels.push_back({x, y, l, static_cast<int>(font), Text});
        y -= line;
    }

    // Buttons: a quality level each, then pause and step.
    const float gap = 6 * s;
    // Three quality buttons of one unit and two of one and a half make six units, with four gaps
    // between the five. At scale 1 that is (424 - 24) / 6, about 66.7 pixels. Changing
    // QualityLevels means changing this division too.
    const float small = (inner - 4 * gap) / 6.0f;
    float bx = x;
    const float by = y - pad - buttonHeight;
    for (int level = 0; level < QualityLevels; ++level) {
        m_quality[level] = Rect(bx, by, small, buttonHeight);
        Button(out, m_quality[level], "Q" + std::to_string(level), level == figures.quality, true,
               font);
        bx += small + gap;
    }
    m_pause = Rect(bx, by, small * 1.5f, buttonHeight);
    Button(out, m_pause, m_paused ? "Resume" : "Pause", m_paused, true, font);
    bx += small * 1.5f + gap;
    m_step = Rect(bx, by, small * 1.5f, buttonHeight);
    // Drawn as disabled unless paused, matching PressAt, which ignores Step while the game runs.
    Button(out, m_step, "Step", false, m_paused, font);
    m_laidOut = true;
}

DebugOverlay::Press DebugOverlay::PressAt(engine::Vec2 p) {
    Press press;
    if (!m_visible || !m_laidOut || !m_panel.Contains(p)) {
        return press;
    }
    // Set before looking for a button, so a press on the graph or in a gap is also kept from the
    // game, with Action::None.
    press.consumed = true;
    for (int level = 0; level < QualityLevels; ++level) {
        if (m_quality[level].Contains(p)) {
            press.action = Action::Quality;
            press.quality = level;
            return press;
        }
    }
    if (m_pause.Contains(p)) {
        m_paused = !m_paused;
        // Steps queued before a resume must not be spent in a later pause.
        m_pendingSteps = 0;
        press.action = Action::TogglePause;
    } else if (m_step.Contains(p) && m_paused) {
        ++m_pendingSteps;
        press.action = Action::Step;
    }
    return press;
}

}  // namespace app
