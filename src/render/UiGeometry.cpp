/*
 * Builds the triangles of UI images as plain vertex data, with y and v pointing up. Shapes are
 * worked out in the unit square of the target rect, where a point is also its own texture
 * coordinate, and Make maps them to target pixels. Quad, NineSlice and Filled append to the
 * caller's vector; Rotate then changes vertices in place from a given index, so a caller notes the
 * vector's size before it appends a shape.
 */
#include "render/UiGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "render/Bitmap.h"

namespace render {

using engine::FillMethod;
using engine::FillOrigin;
using engine::Rect;

namespace {

// A point or a direction in the unit square, (0, 0) at the bottom left.
struct Point {
    float x;
    float y;
};

UiVertex Make(const Rect& rect, Point unit, const engine::Color& c) {
    UiVertex v;
    v.x = rect.x + unit.x * rect.width;
    v.y = rect.y + unit.y * rect.height;
    v.u = unit.x;
    v.v = unit.y;
    v.r = Bitmap::ToByte(c.r);
    v.g = Bitmap::ToByte(c.g);
    v.b = Bitmap::ToByte(c.b);
    v.a = Bitmap::ToByte(c.a);
    return v;
}

// Where the ray from c at angle `rad` leaves the unit square.
Point Exit(Point c, float rad) {
    float dx = std::cos(rad);
    float dy = std::sin(rad);
    // An axis along which the ray hardly moves sets no limit. This matters when c lies on a side:
    // from (0.5, 0) at angle pi the sine rounds to about -9e-8, and dividing by it would end the
    // ray at once with t = 0.
    float t = 1e9f;
    if (dx > 1e-6f) {
        t = std::min(t, (1.0f - c.x) / dx);
    } else if (dx < -1e-6f) {
        t = std::min(t, -c.x / dx);
    }
    if (dy > 1e-6f) {
        t = std::min(t, (1.0f - c.y) / dy);
    } else if (dy < -1e-6f) {
        t = std::min(t, -c.y / dy);
    }
    // The smaller t belongs to the side met first. From (0.5, 0.5) at 45 degrees both are about
    // 0.707, which gives the corner (1, 1). The clamp removes rounding beyond the square.
    return {std::clamp(c.x + dx * t, 0.0f, 1.0f), std::clamp(c.y + dy * t, 0.0f, 1.0f)};
}

Point Inward(FillOrigin origin) {
    switch (origin) {
        case FillOrigin::Left:
            return {1, 0};
        case FillOrigin::Right:
            return {-1, 0};
        case FillOrigin::Bottom:
            return {0, 1};
        case FillOrigin::Top:
            return {0, -1};
    }
    // A value outside the enum is treated as Bottom.
    return {0, 1};
}
}  // namespace

void UiGeometry::Quad(std::vector<UiVertex>& out, const Rect& rect, float u0, float v0, float u1,
                      float v1, const engine::Color& color) {
    UiVertex a = Make(rect, {0, 0}, color);
    UiVertex b = Make(rect, {1, 0}, color);
    UiVertex c = Make(rect, {1, 1}, color);
    UiVertex d = Make(rect, {0, 1}, color);
    // Make set the corners' own unit coordinates; they give way to the requested uv rect.
    a.u = d.u = u0;
    b.u = c.u = u1;
    a.v = b.v = v0;
    c.v = d.v = v1;
    out.insert(out.end(), {a, b, c, a, c, d});
}

void UiGeometry::NineSlice(std::vector<UiVertex>& out, const Rect& rect, float borderX,
                           float borderY, float uvBorderX, float uvBorderY,
                           const engine::Color& color) {
    // Too small for two borders: shrink them together so the corners still meet.
    float bx = std::max(borderX, 0.0f);
    float by = std::max(borderY, 0.0f);
    // With a width of 30 and a border of 20, both borders become 15 and the middle column gets
    // width 0. The uv borders stay as they are, so a shrunk corner still shows its whole artwork,
    // squeezed.
    if (2.0f * bx > rect.width && bx > 0.0f) {
        bx = 0.5f * rect.width;
    }
    if (2.0f * by > rect.height && by > 0.0f) {
        by = 0.5f * rect.height;
    }
    const std::array<float, 4> xs = {rect.x, rect.x + bx, rect.XMax() - bx, rect.XMax()};
    const std::array<float, 4> ys = {rect.y, rect.y + by, rect.YMax() - by, rect.YMax()};
    const std::array<float, 4> us = {0.0f, uvBorderX, 1.0f - uvBorderX, 1.0f};
    const std::array<float, 4> vs = {0.0f, uvBorderY, 1.0f - uvBorderY, 1.0f};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            Rect cell(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
            if (cell.width <= 0.0f || cell.height <= 0.0f) {
                continue;
            }
            Quad(out, cell, us[i], vs[j], us[i + 1], vs[j + 1], color);
        }
    }
}

void UiGeometry::Filled(std::vector<UiVertex>& out, const Rect& rect, FillMethod method,
                        FillOrigin origin, bool clockwise, float fillAmount,
                        const engine::Color& color) {
    // std::clamp would pass NaN through, and the test below would not stop it.
    float amount = std::isnan(fillAmount) ? 0.0f : std::clamp(fillAmount, 0.0f, 1.0f);
    if (amount <= 0.0f) {
        return;
    }
    if (method == FillMethod::Horizontal || method == FillMethod::Vertical) {
        float u0 = 0;
        float v0 = 0;
        float u1 = 1;
        float v1 = 1;
        if (method == FillMethod::Horizontal) {
            (origin == FillOrigin::Right ? u0 : u1) =
                origin == FillOrigin::Right ? 1 - amount : amount;
        } else {
            (origin == FillOrigin::Top ? v0 : v1) = origin == FillOrigin::Top ? 1 - amount : amount;
        }
        // Position and uv are cut alike, so the image is uncovered and not squeezed: origin Right
        // with amount 0.25 gives u from 0.75 to 1 on the right quarter of the rect.
        Rect part(rect.x + u0 * rect.width, rect.y + v0 * rect.height, (u1 - u0) * rect.width,
                  (v1 - v0) * rect.height);
        Quad(out, part, u0, v0, u1, v1, color);
        return;
    }

    // Radial: a fan from the centre through the square's boundary, corners included.
    Point n = Inward(origin);
    Point centre{0.5f, 0.5f};
    float span = 360.0f;
    Point start{-n.x, -n.y};   // Radial360 starts pointing at the origin side
    Point alongCw{-n.y, n.x};  // along the side, so that a clockwise turn goes inwards
    Point along = clockwise ? alongCw : Point{-alongCw.x, -alongCw.y};
    if (method == FillMethod::Radial180) {
        span = 180.0f;
        centre = {0.5f - 0.5f * n.x, 0.5f - 0.5f * n.y};
        start = along;
    } else if (method == FillMethod::Radial90) {
        // Origin Bottom, clockwise: n is (0, 1) and along is (-1, 0), so the centre is (1, 0). The
        // ray starts leftwards along the bottom and turns up into the square.
        span = 90.0f;
        // The corner on the origin side opposite to the starting direction.
        centre = {0.5f - 0.5f * n.x - 0.5f * along.x, 0.5f - 0.5f * n.y - 0.5f * along.y};
        start = along;
    }
    float startRad = std::atan2(start.y, start.x);
    // Angles grow counter-clockwise with y up, so a clockwise sweep is negative.
    float sweep = amount * span * std::numbers::pi_v<float> / 180.0f * (clockwise ? -1.0f : 1.0f);

    // Boundary points in sweep order: the start, corners strictly inside the sweep, the end.
    std::array<std::pair<float, Point>, 6> points;
    // Six places suffice: the start, at most four corners and the end.
    size_t count = 0;
    points[count++] = {0.0f, Exit(centre, startRad)};
    const Point corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (Point corner : corners) {
        float dx = corner.x - centre.x;
        float dy = corner.y - centre.y;
        // A Radial90 fill turns about a corner, which has no direction from itself.
        if (std::abs(dx) < 1e-6f && std::abs(dy) < 1e-6f) {
            continue;
        }
        float rel = std::atan2(dy, dx) - startRad;
        if (clockwise) {
            rel = -rel;
        }
        // Brings the angle from the start, measured in the sweep's direction, into one turn from 0
        // to 2 pi. The margins below drop corners that coincide with the start or the end and
        // would add empty triangles.
        rel = std::fmod(rel, 2.0f * std::numbers::pi_v<float>);
        if (rel < 0.0f) {
            rel += 2.0f * std::numbers::pi_v<float>;
        }
        if (rel > 1e-5f && rel < std::abs(sweep) - 1e-5f) {
            points[count++] = {rel, corner};
        }
    }
    // At most four corners: an insertion sort (std::sort over the fixed array trips a false
    // array-bounds warning in GCC 12).
    for (size_t i = 2; i < count; ++i) {
        // Index 0 holds the start and is not moved.
        for (size_t j = i; j > 1 && points[j].first < points[j - 1].first; --j) {
            std::swap(points[j], points[j - 1]);
        }
    }
    points[count++] = {std::abs(sweep), Exit(centre, startRad + sweep)};
    // Radial360 from Bottom, clockwise, amount 0.5: the points are (0.5, 0), (0, 0), (0, 1) and
    // (0.5, 1), which makes three triangles over the left half. Without the corners, the edges
    // would cut across the square.
    for (size_t i = 0; i + 1 < count; ++i) {
        out.push_back(Make(rect, centre, color));
        out.push_back(Make(rect, points[i].second, color));
        out.push_back(Make(rect, points[i + 1].second, color));
    }
}

Rect UiGeometry::FitAspect(const Rect& rect, float width, float height) {
    // Written as negations so that NaN also returns the rect unchanged.
    if (!(width > 0.0f) || !(height > 0.0f) || !(rect.width > 0.0f) || !(rect.height > 0.0f)) {
        return rect;
    }
    // A 50 x 50 sprite in a 200 x 100 rect gets min(4, 2) = 2, so it becomes 100 x 100 and moves
    // in by 50 on the left.
    float scale = std::min(rect.width / width, rect.height / height);
    float w = width * scale;
    float h = height * scale;
    return {rect.x + 0.5f * (rect.width - w), rect.y + 0.5f * (rect.height - h), w, h};
}

void UiGeometry::Rotate(std::vector<UiVertex>& out, size_t first, float pivotX, float pivotY,
                        float degrees) {
    float rad = degrees * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(rad);
    float s = std::sin(rad);
    for (size_t i = first; i < out.size(); ++i) {
        float dx = out[i].x - pivotX;
        float dy = out[i].y - pivotY;
        out[i].x = pivotX + dx * c - dy * s;
        out[i].y = pivotY + dx * s + dy * c;
    }
}

}  // namespace render
