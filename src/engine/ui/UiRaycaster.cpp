/*
 * Finds the UI objects under a screen point by walking the active scene and then the persistent
 * one, depth first, parents before children. On the way down each level passes on its canvas, its
 * frame and whether a group has shut raycasts off. Every object that passes the test is recorded
 * with its canvas's sorting order and its place in the walk, and those two numbers decide which is
 * on top. A single raycast keeps just the best hit, while the full query collects and sorts them
 * all.
 */
#include "engine/ui/UiRaycaster.h"

#include <algorithm>
#include <optional>

#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectFrame.h"

namespace engine {

namespace {

// The higher sorting order is on top, and within one order the higher draw index.
struct Hit {
    SceneObject* object;
    int sortingOrder;
    size_t drawIndex;
};

// Walks the scene in drawing order, keeping per level the canvas and frame it is in.
class HitWalker {
public:
    HitWalker(Vec2 screenPoint, std::vector<Hit>* all, int lowestOrder)
        : m_point(screenPoint), m_all(all), m_lowestOrder(lowestOrder) {}

    // The canvas, point and blocked flag are this call's own copies, so what an object changes
    // reaches its subtree but not its siblings.
    void Visit(SceneObject& object, const Canvas* canvas, Vec2 canvasPoint,
               const RectFrame& parentFrame, bool raycastsBlockedOff) {
        if (!object.ActiveSelf()) {
            return;
        }
        RectFrame frame;
        if (Canvas* own = object.GetComponent<Canvas>()) {
            if (!own->Enabled() || own->sortingOrder < m_lowestOrder) {
                return;  // disabled, or covered by a camera view: nothing below it is hit
            }
            canvas = own;
            // Pixels to canvas units: at a scale factor of 2, pixel 300 is unit 150.
            canvasPoint = m_point / own->ScaleFactor();
            // A nested canvas starts afresh from its own size and ignores the frame of the parent
            // it sits in.
            frame = RectFrame::ForCanvas(own->Size());
        } else if (canvas) {
            frame = parentFrame.Child(object);
        }
        for (const auto& c : object.Components()) {
            auto* g = dynamic_cast<const CanvasGroup*>(c.get());
            if (g && g->Enabled() && !g->blocksRaycasts) {
                // Only ever switched on, so a group further down cannot allow raycasts again.
                raycastsBlockedOff = true;
            }
        }
        // A miss does not end the walk, because children may reach outside their parent's rect and
        // are tested on their own.
        if (canvas && !raycastsBlockedOff && IsTarget(object) &&
            frame.ToCanvas().Contains(canvasPoint)) {
            Record({&object, canvas->sortingOrder, m_drawIndex});
        }
        // Counts each object that gets this far, hit or not, so indices are unique and follow
        // drawing order.
        ++m_drawIndex;
        for (const auto& child : object.Children()) {
            Visit(*child, canvas, canvasPoint, frame, raycastsBlockedOff);
        }
    }

    const std::optional<Hit>& Best() const { return m_best; }

private:
    static bool IsTarget(const SceneObject& object) {
        for (const auto& c : object.Components()) {
            auto* g = dynamic_cast<const Graphic*>(c.get());
            if (g && g->raycastTarget && g->Enabled()) {
                return true;
            }
        }
        return false;
    }

    void Record(const Hit& hit) {
        if (m_all) {
            m_all->push_back(hit);
        }
        // Visited in drawing order, so a tie goes to the later one.
        if (!m_best || hit.sortingOrder >= m_best->sortingOrder) {
            m_best = hit;
        }
    }

    Vec2 m_point;
    // Null when only the best hit is wanted.
    std::vector<Hit>* m_all;
    std::optional<Hit> m_best;
    size_t m_drawIndex = 0;
    int m_lowestOrder;
};

HitWalker Walk(World& world, Vec2 screenPoint, std::vector<Hit>* all) {
    HitWalker walker(screenPoint, all, Canvas::LowestUncoveredOrder(world));
    // One walker covers both scenes, so the index runs on and a persistent object wins a tie in
    // sorting order.
    for (Scene* scene : {&world.ActiveScene(), &world.PersistentScene()}) {
        for (const auto& root : scene->Roots()) {
            walker.Visit(*root, nullptr, {}, RectFrame{}, false);
        }
    }
    return walker;
}

}  // namespace

SceneObject* UiRaycaster::Raycast(World& world, Vec2 screenPoint) {
    HitWalker walker = Walk(world, screenPoint, nullptr);
    return walker.Best() ? walker.Best()->object : nullptr;
}

std::vector<SceneObject*> UiRaycaster::RaycastAll(World& world, Vec2 screenPoint) {
    std::vector<Hit> hits;
    Walk(world, screenPoint, &hits);
    // Topmost first: order 5 with index 2 comes before order 0 with index 9. The first entry is
    // the object the single raycast returns.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.sortingOrder != b.sortingOrder) {
            return a.sortingOrder > b.sortingOrder;
        }
        return a.drawIndex > b.drawIndex;
    });
    std::vector<SceneObject*> out;
    out.reserve(hits.size());
    for (const Hit& h : hits) {
        out.push_back(h.object);
    }
    return out;
}

}  // namespace engine
