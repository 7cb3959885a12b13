#pragma once

#include <vector>

#include "engine/Color.h"
#include "engine/Vec2.h"
#include "render/Bitmap.h"

namespace render {

// Paints anti-aliased vector shapes into a Bitmap on the CPU (icons, panels, unit pictures).
//
// Every shape is a signed distance field (negative inside, in pixels); a pixel is covered by
// clamp(0.5 - d, 0, 1) measured at its centre, which gives a one-pixel ramp on every edge.
// Coordinates are bitmap pixels with y down (row 0 on top), pixel (x, y) spanning
// [x, x+1) x [y, y+1). Paint composites source-over in straight alpha; Erase cuts alpha away.
class VectorPainter {
public:
    // One shape as a distance function, with the box outside which it is surely empty.
    struct Shape {
        enum class Kind { Rect, RoundedRect, Circle, Ring, Arc, Polygon, Line };
        Kind kind = Kind::Rect;
        // Rect / RoundedRect: min and max corners; Circle / Ring / Arc / Star / Gear: centre in
        // a; Line: ends.
        engine::Vec2 a;
        engine::Vec2 b;
        // RoundedRect corner radius; Circle / Ring / Arc outer radius; Line width.
        float radius = 0.0f;
        // Ring / Arc inner radius.
        float inner = 0.0f;
        // Arc: start and sweep in degrees, 0 pointing right, growing clockwise on screen.
        float startDeg = 0.0f;
        float sweepDeg = 360.0f;
        // Polygon corners in order (either winding); even-odd inside test.
        std::vector<engine::Vec2> points;

        static Shape MakeRect(engine::Vec2 min, engine::Vec2 max);
        static Shape MakeRoundedRect(engine::Vec2 min, engine::Vec2 max, float radius);
        static Shape MakeCircle(engine::Vec2 centre, float radius);
        static Shape MakeRing(engine::Vec2 centre, float outer, float inner);
        static Shape MakeArc(engine::Vec2 centre, float outer, float inner, float startDeg,
                             float sweepDeg);
        static Shape MakePolygon(std::vector<engine::Vec2> points);
        static Shape MakeLine(engine::Vec2 from, engine::Vec2 to, float width);
        // A star of `count` tips between the two radii; the first tip points up, turned by
        // rotationDeg.
        static Shape MakeStar(engine::Vec2 centre, float outer, float inner, int count,
                              float rotationDeg = 0.0f);
        // A gear wheel: `teeth` flat-topped teeth reaching `outer` from a rim of `inner`.
        static Shape MakeGear(engine::Vec2 centre, float outer, float inner, int teeth);

        // Signed distance in pixels from p to the shape's edge.
        float Distance(engine::Vec2 p) const;
        // Bounds of the covered area (min, max), edge ramp included.
        void Bounds(engine::Vec2& min, engine::Vec2& max) const;
    };

    explicit VectorPainter(Bitmap& target) : m_target(&target) {}

    // Fills the shape with the colour.
    void Fill(const Shape& shape, const engine::Color& color);
    // Strokes the shape's edge with a band of `width` pixels centred on it.
    void Outline(const Shape& shape, const engine::Color& color, float width);
    // Makes the shape transparent (holes, cut-outs).
    void Erase(const Shape& shape);

    // Coverage of a pixel's centre by a distance: the anti-aliasing ramp.
    static float Coverage(float distance);

private:
    enum class Mode { Paint, Erase };
    template <class Cover>
    void Apply(engine::Vec2 min, engine::Vec2 max, const engine::Color& color, Mode mode,
               Cover&& cover);

    Bitmap* m_target;
};

}  // namespace render
