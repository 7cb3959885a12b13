/*
 * Turns shapes into plain geometry and paints them by measuring a signed distance at pixel centres
 * inside a clipped box. The Make functions put their input in order first, so Distance and Bounds
 * can count on sorted corners and non-negative ring radii. Fill, Outline and Erase take a shape's
 * Bounds and give Apply a small function that turns Distance into coverage. Apply writes straight
 * into the target bitmap, so call order is paint order: an Erase cuts only what was painted before
 * it.
 */
#include "render/VectorPainter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace render {

using engine::Vec2;

namespace {

float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

// Projects p onto the segment's line and clamps to the ends. From (0,0) to (10,0), p = (13,4)
// gives t = 1.3, clamped to 1, and a distance of 5. A zero-length segment takes t = 0 and so
// measures to its single point instead of dividing by zero.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    Vec2 ap = p - a;
    float len2 = Dot(ab, ab);
    float t = len2 > 0.0f ? std::clamp(Dot(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return (ap - ab * t).Length();
}

// With y down, 90 degrees lands below the centre and -90 above it, which is why stars and gears
// start at -90.
Vec2 Polar(Vec2 centre, float radius, float deg) {
    float rad = deg * std::numbers::pi_v<float> / 180.0f;
    return {centre.x + radius * std::cos(rad), centre.y + radius * std::sin(rad)};
}

uint8_t Byte(float v) {
    return Bitmap::ToByte(v);
}
}  // namespace

// Accepts any two opposite corners. Distance needs b - a to be non-negative, and Bounds hands a
// and b back as min and max.
VectorPainter::Shape VectorPainter::Shape::MakeRect(Vec2 min, Vec2 max) {
    Shape s;
    s.kind = Kind::Rect;
    s.a = {std::min(min.x, max.x), std::min(min.y, max.y)};
    s.b = {std::max(min.x, max.x), std::max(min.y, max.y)};
    return s;
}

VectorPainter::Shape VectorPainter::Shape::MakeRoundedRect(Vec2 min, Vec2 max, float radius) {
    Shape s = MakeRect(min, max);
    s.kind = Kind::RoundedRect;
    Vec2 size = s.b - s.a;
    // A larger radius would leave no straight core between the corners: a 40 x 20 rectangle asked
    // for 15 gets 10 and becomes a pill.
    s.radius = std::clamp(radius, 0.0f, 0.5f * std::min(size.x, size.y));
    return s;
}

VectorPainter::Shape VectorPainter::Shape::MakeCircle(Vec2 centre, float radius) {
    Shape s;
    s.kind = Kind::Circle;
    s.a = centre;
    s.radius = std::max(radius, 0.0f);
    return s;
}

// The radii may come in either order; the larger becomes the outer one, and negative values end at
// 0.
VectorPainter::Shape VectorPainter::Shape::MakeRing(Vec2 centre, float outer, float inner) {
    Shape s = MakeCircle(centre, std::max(outer, inner));
    s.kind = Kind::Ring;
    s.inner = std::max(0.0f, std::min(outer, inner));
    return s;
}

VectorPainter::Shape VectorPainter::Shape::MakeArc(Vec2 centre, float outer, float inner,
                                                   float startDeg, float sweepDeg) {
    Shape s = MakeRing(centre, outer, inner);
    s.kind = Kind::Arc;
    s.startDeg = startDeg;
    // Distance compares this with an angle counted up from the start, so a negative sweep
    // collapses to 0 rather than running backwards.
    s.sweepDeg = std::clamp(sweepDeg, 0.0f, 360.0f);
    return s;
}

VectorPainter::Shape VectorPainter::Shape::MakePolygon(std::vector<Vec2> points) {
    Shape s;
    s.kind = Kind::Polygon;
    s.points = std::move(points);
    return s;
}

VectorPainter::Shape VectorPainter::Shape::MakeLine(Vec2 from, Vec2 to, float width) {
    Shape s;
    s.kind = Kind::Line;
    s.a = from;
    s.b = to;
    // Holds the full width here; Distance and Bounds halve it.
    s.radius = std::max(width, 0.0f);
    return s;
}

// Alternates outer and inner corners at equal angles: 5 tips give 10 corners 36 degrees apart,
// even ones on the outer radius.
VectorPainter::Shape VectorPainter::Shape::MakeStar(Vec2 centre, float outer, float inner,
                                                    int count, float rotationDeg) {
    count = std::max(count, 2);
    std::vector<Vec2> points;
    for (int i = 0; i < 2 * count; ++i) {
        float deg = -90.0f + rotationDeg + 180.0f * static_cast<float>(i) / count;
        points.push_back(Polar(centre, i % 2 == 0 ? outer : inner, deg));
    }
    Shape s = MakePolygon(std::move(points));
    s.a = centre;
    return s;
}

VectorPainter::Shape VectorPainter::Shape::MakeGear(Vec2 centre, float outer, float inner,
                                                    int teeth) {
    teeth = std::max(teeth, 3);
    float period = 360.0f / static_cast<float>(teeth);
    std::vector<Vec2> points;
    for (int i = 0; i < teeth; ++i) {
        // Stepping back a quarter period centres the first tooth on straight up. With 8 teeth the
        // period is 45, the tooth's base runs from -101.25 to -78.75 and its top from -97.65 to
        // -82.35.
        float start = -90.0f + period * static_cast<float>(i) - 0.25f * period;
        // Tapered tooth: a wider base than top, then the rim up to the next tooth.
        points.push_back(Polar(centre, inner, start));
        points.push_back(Polar(centre, outer, start + 0.08f * period));
        points.push_back(Polar(centre, outer, start + 0.42f * period));
        points.push_back(Polar(centre, inner, start + 0.5f * period));
        // An extra corner midway along the gap, so the rim follows the circle with two short
        // chords instead of one long one.
        points.push_back(Polar(centre, inner, start + 0.75f * period));
    }
    Shape s = MakePolygon(std::move(points));
    s.a = centre;
    return s;
}

float VectorPainter::Shape::Distance(Vec2 p) const {
    switch (kind) {
        case Kind::Rect: {
            Vec2 c = (a + b) * 0.5f;
            Vec2 h = (b - a) * 0.5f;
            // qx and qy tell how far p lies beyond the sides, negative inside. For half-size
            // (10,4), an offset of (13,8) gives (3,4) and distance 5; an offset of (8,0) gives
            // (-2,-4) and distance -2, the nearest side.
            float qx = std::abs(p.x - c.x) - h.x;
            float qy = std::abs(p.y - c.y) - h.y;
            float outside = Vec2(std::max(qx, 0.0f), std::max(qy, 0.0f)).Length();
            return outside + std::min(std::max(qx, qy), 0.0f);
        }
        case Kind::RoundedRect: {
            Vec2 c = (a + b) * 0.5f;
            Vec2 h = (b - a) * 0.5f;
            // Measures to a rectangle shrunk by the radius on each side, then takes the radius off
            // again, which rounds the corners.
            float qx = std::abs(p.x - c.x) - h.x + radius;
            float qy = std::abs(p.y - c.y) - h.y + radius;
            float outside = Vec2(std::max(qx, 0.0f), std::max(qy, 0.0f)).Length();
            return outside + std::min(std::max(qx, qy), 0.0f) - radius;
        }
        case Kind::Circle:
            return (p - a).Length() - radius;
        case Kind::Ring: {
            // Distance from the band's middle circle less half its thickness. With radii 10 and 6,
            // a point 9 from the centre gives 1 - 2 = -1.
            float mid = 0.5f * (radius + inner);
            return std::abs((p - a).Length() - mid) - 0.5f * (radius - inner);
        }
        case Kind::Arc: {
            float mid = 0.5f * (radius + inner);
            float ring = std::abs((p - a).Length() - mid) - 0.5f * (radius - inner);
            if (sweepDeg >= 360.0f) {
                return ring;
            }
            float deg = std::atan2(p.y - a.y, p.x - a.x) * 180.0f / std::numbers::pi_v<float>;
            // fmod keeps the sign of its input, hence the shift by a full turn. With start 300 and
            // sweep 90, a point at 10 degrees gives -290, then 70, and lies within the sweep.
            float rel = std::fmod(deg - startDeg, 360.0f);
            if (rel < 0.0f) {
                rel += 360.0f;
            }
            if (rel <= sweepDeg) {
                return ring;
            }
            // Outside the sector: the nearest point lies on one of the two end caps.
            float endDeg = startDeg + sweepDeg;
            float d0 = SegmentDistance(p, Polar(a, inner, startDeg), Polar(a, radius, startDeg));
            float d1 = SegmentDistance(p, Polar(a, inner, endDeg), Polar(a, radius, endDeg));
            // Cap distances are never negative, so a point beyond the sweep does not count as
            // inside even where the full ring would contain it.
            return std::max(std::min(d0, d1), ring);
        }
        case Kind::Polygon: {
            // Fewer than three corners enclose no area; the huge distance makes coverage 0.
            if (points.size() < 3) {
                return std::numeric_limits<float>::max();
            }
            float best = std::numeric_limits<float>::max();
            bool inside = false;
            // j trails i and starts at the last corner, so the closing edge is included.
            for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                Vec2 pi = points[i];
                Vec2 pj = points[j];
                best = std::min(best, SegmentDistance(p, pj, pi));
                // Flips inside for each edge crossed to the right of p. The uneven comparison
                // counts a shared corner once and rejects horizontal edges, so the division never
                // sees a zero height.
                if ((pi.y > p.y) != (pj.y > p.y) &&
                    p.x < (pj.x - pi.x) * (p.y - pi.y) / (pj.y - pi.y) + pi.x) {
                    inside = !inside;
                }
            }
            return inside ? -best : best;
        }
        case Kind::Line:
            return SegmentDistance(p, a, b) - 0.5f * radius;
    }
    return std::numeric_limits<float>::max();
}

void VectorPainter::Shape::Bounds(Vec2& min, Vec2& max) const {
    switch (kind) {
        case Kind::Rect:
        case Kind::RoundedRect:
            min = a;
            max = b;
            break;
        case Kind::Circle:
        case Kind::Ring:
        case Kind::Arc:
            min = {a.x - radius, a.y - radius};
            max = {a.x + radius, a.y + radius};
            break;
        case Kind::Polygon:
            // Starts inverted so the first corner sets both ends. Without corners it stays
            // inverted, and Apply's loops do not run.
            min = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
            max = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
            for (Vec2 q : points) {
                min = {std::min(min.x, q.x), std::min(min.y, q.y)};
                max = {std::max(max.x, q.x), std::max(max.y, q.y)};
            }
            break;
        case Kind::Line: {
            float h = 0.5f * radius;
            min = {std::min(a.x, b.x) - h, std::min(a.y, b.y) - h};
            max = {std::max(a.x, b.x) + h, std::max(a.y, b.y) + h};
            break;
        }
    }
    // The edge ramp reaches half a pixel past the shape, so the box must be wider than the
    // geometry.
    min = min - Vec2(1.0f, 1.0f);
    max = max + Vec2(1.0f, 1.0f);
}

float VectorPainter::Coverage(float distance) {
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

// Calls cover with each pixel centre in the clipped box and blends by the result. The end column
// and row are exclusive.
template <class Cover>
void VectorPainter::Apply(Vec2 min, Vec2 max, const engine::Color& color, Mode mode,
                          Cover&& cover) {
    Bitmap& bmp = *m_target;
    // Clipped while still float: bounds far outside (or an empty polygon's infinite box) do not
    // fit an int. NaN clips to 0.
    auto clip = [](float v, int size) {
        return v > 0.0f ? static_cast<int>(std::min(v, static_cast<float>(size))) : 0;
    };
    int x0 = clip(std::floor(min.x), bmp.width);
    int y0 = clip(std::floor(min.y), bmp.height);
    int x1 = clip(std::ceil(max.x) + 1.0f, bmp.width);
    int y1 = clip(std::ceil(max.y) + 1.0f, bmp.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            float c = cover(Vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
            if (c <= 0.0f) {
                continue;
            }
            uint8_t* px = bmp.Pixel(x, y);
            float da = px[3] / 255.0f;
            if (mode == Mode::Erase) {
                // Scales alpha and leaves the colour bytes alone; two erasures at half coverage
                // leave a quarter of the alpha.
                px[3] = Byte(da * (1.0f - c));
                continue;
            }
            float sa = color.a * c;
            float oa = sa + da * (1.0f - sa);
            // Nothing visible results, and the division below needs a non-zero alpha.
            if (oa <= 0.0f) {
                continue;
            }
            float keep = da * (1.0f - sa);
            const float src[3] = {color.r, color.g, color.b};
            for (int k = 0; k < 3; ++k) {
                // Straight alpha weights each colour by its own alpha, then divides by the total.
                // Over a transparent pixel keep is 0, so the source colour stays pure whatever the
                // stored bytes were.
                px[k] = Byte((src[k] * sa + (px[k] / 255.0f) * keep) / oa);
            }
            px[3] = Byte(oa);
        }
    }
}

void VectorPainter::Fill(const Shape& shape, const engine::Color& color) {
    Vec2 min;
    Vec2 max;
    shape.Bounds(min, max);
    Apply(min, max, color, Mode::Paint, [&](Vec2 p) { return Coverage(shape.Distance(p)); });
}

void VectorPainter::Outline(const Shape& shape, const engine::Color& color, float width) {
    Vec2 min;
    Vec2 max;
    shape.Bounds(min, max);
    float h = 0.5f * width;
    min = min - Vec2(h, h);
    max = max + Vec2(h, h);
    // The absolute distance turns the edge into a band. At width 4, a point 1.5 from the edge
    // gives 1.5 - 2 = -0.5, full coverage.
    Apply(min, max, color, Mode::Paint,
          [&](Vec2 p) { return Coverage(std::abs(shape.Distance(p)) - h); });
}

void VectorPainter::Erase(const Shape& shape) {
    Vec2 min;
    Vec2 max;
    shape.Bounds(min, max);
    // The colour only fills the parameter; the erase branch does not read it.
    Apply(min, max, engine::Color::Clear(), Mode::Erase,
          [&](Vec2 p) { return Coverage(shape.Distance(p)); });
}

}  // namespace render
