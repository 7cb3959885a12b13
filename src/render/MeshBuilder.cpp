/*
 * Expands the parts of a model into a flat list of triangles. For each part an Emitter is set up
 * and Emit picks the generator for its primitive, which produces corners in unit space. Every face
 * then passes through Emitter::Triangle, which fixes the winding, places the corners in the model
 * and appends three vertices. A mirrored part runs through the same generators a second time.
 * Build computes the bounds once, after the last part, while a caller of AddPart has to call
 * ComputeBounds itself.
 */
#include "render/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Quat.h"

namespace render {

namespace {
using engine::Vec3;
using Primitive = ModelData::Primitive;

constexpr float Pi = std::numbers::pi_v<float>;

// A corner before placement: p is in the primitive's unit space, and v is a fraction of the
// primitive's own texture range, remapped to the part's band when the vertex is written.
struct Corner {
    Vec3 p;
    float u;
    float v;
};

// Triangles of one primitive in its own unit space, before the part's transform. Each
// triangle is turned to face away from `Inside` of its primitive, so that no generator has
// to get its winding right by hand.
class Emitter {
public:
    // Keeps references to the mesh and the part, so both must outlive the emitter.
    Emitter(MeshData& mesh, const ModelData::Part& part, bool mirrored)
        : m_mesh(mesh), m_part(part), m_mirrored(mirrored) {
        m_rotation = engine::Quat::Euler(part.rotation);
    }

    // `inside` is a point the face must look away from.
    void Triangle(const Corner& a, const Corner& b, const Corner& c, const Vec3& inside) {
        Vec3 n = Vec3::Cross(b.p - a.p, c.p - a.p);
        // Tested in unit space, so the part's scale does not decide what counts as degenerate.
        if (n.SqrMagnitude() < 1e-14f) {
            return;  // degenerate (a pole)
        }
        Vec3 centroid = (a.p + b.p + c.p) / 3.0f;
        bool outward = Vec3::Dot(n, centroid - inside) >= 0;
        // If the normal points towards `inside`, b and c change places. The pointers carry u and v
        // along with the position.
        const Corner* order[3] = {&a, outward ? &b : &c, outward ? &c : &b};
        Vec3 world[3];
        for (int k = 0; k < 3; ++k) {
            world[k] = Place(order[k]->p);
        }
        // Negating x reverses the winding, so it is turned back here. Both arrays are swapped, or
        // positions would get each other's texture coordinates.
        if (m_mirrored) {
            std::swap(world[1], world[2]);
            std::swap(order[1], order[2]);
        }
        // Taken from the placed corners, so a non-uniform scale is already accounted for.
        Vec3 normal = Vec3::Cross(world[1] - world[0], world[2] - world[0]).Normalized();
        // A usable normal has length 1. Leaving before the first push keeps the vertex count a
        // multiple of three.
        if (normal.SqrMagnitude() < 0.5f) {
            return;
        }
        for (int k = 0; k < 3; ++k) {
            MeshData::Vertex vx{};
            vx.position[0] = world[k].x;
            vx.position[1] = world[k].y;
            vx.position[2] = world[k].z;
            vx.normal[0] = normal.x;
            vx.normal[1] = normal.y;
            vx.normal[2] = normal.z;
            vx.uv[0] = order[k]->u;
            // Maps v into the part's band: with v0 = 0.5 and v1 = 1, a corner at v = 0.5 gets
            // 0.75. Only v is clamped; u passes through as given.
            vx.uv[1] = m_part.v0 + (m_part.v1 - m_part.v0) * std::clamp(order[k]->v, 0.0f, 1.0f);
            vx.color[0] = m_part.color.r;
            vx.color[1] = m_part.color.g;
            vx.color[2] = m_part.color.b;
            vx.tint = m_part.tinted ? 1.0f : 0.0f;
            vx.textured = m_part.textured ? 1.0f : 0.0f;
            vx.glow = m_part.glow;
            m_mesh.vertices.push_back(vx);
        }
    }
    // Corners go round the edge in either direction, since each half is oriented separately. Where
    // two neighbouring corners coincide, one half is dropped and the other still closes the
    // surface.
    void Quad(const Corner& a, const Corner& b, const Corner& c, const Corner& d,
              const Vec3& inside) {
        Triangle(a, b, c, inside);
        Triangle(a, c, d, inside);
    }

private:
    Vec3 Place(const Vec3& local) const {
        Vec3 p = m_rotation * Vec3::Scale(local, m_part.scale) + m_part.offset;
        // Mirroring comes after the offset, so the copy lies across the model's x = 0 plane: a
        // part at x = 0.3 gets its twin at -0.3.
        if (m_mirrored) {
            p.x = -p.x;
        }
        return p;
    }

    MeshData& m_mesh;
    const ModelData::Part& m_part;
    bool m_mirrored;
    engine::Quat m_rotation;
};

// The four sides wrap round the texture, each taking a quarter of u.
void Box(Emitter& e) {
    // Each face: u runs along its horizontal edge, v up its height (top and bottom: along z).
    const float h = 0.5f;
    auto c = [](float x, float y, float z, float u, float v) { return Corner{{x, y, z}, u, v}; };
    const Vec3 o{};
    e.Quad(c(-h, -h, -h, 0, 0), c(h, -h, -h, 0.25f, 0), c(h, h, -h, 0.25f, 1), c(-h, h, -h, 0, 1),
           o);
    e.Quad(c(h, -h, -h, 0.25f, 0), c(h, -h, h, 0.5f, 0), c(h, h, h, 0.5f, 1), c(h, h, -h, 0.25f, 1),
           o);
    e.Quad(c(h, -h, h, 0.5f, 0), c(-h, -h, h, 0.75f, 0), c(-h, h, h, 0.75f, 1), c(h, h, h, 0.5f, 1),
           o);
    e.Quad(c(-h, -h, h, 0.75f, 0), c(-h, -h, -h, 1, 0), c(-h, h, -h, 1, 1), c(-h, h, h, 0.75f, 1),
           o);
    // The top stays at v = 1 and the bottom at v = 0, so each samples a single row of the band.
    e.Quad(c(-h, h, -h, 0, 1), c(h, h, -h, 1, 1), c(h, h, h, 1, 1), c(-h, h, h, 0, 1), o);
    e.Quad(c(-h, -h, -h, 0, 0), c(h, -h, -h, 1, 0), c(h, -h, h, 1, 0), c(-h, -h, h, 0, 0), o);
}

void Wedge(Emitter& e) {
    const float h = 0.5f;
    auto c = [](float x, float y, float z, float u, float v) { return Corner{{x, y, z}, u, v}; };
    // Centroid of the triangular prism, inside it.
    const Vec3 in{0, -h / 3.0f, -h / 3.0f};
    e.Quad(c(-h, -h, -h, 0, 0), c(h, -h, -h, 1, 0), c(h, -h, h, 1, 0), c(-h, -h, h, 0, 0), in);
    e.Quad(c(-h, -h, -h, 0, 0), c(h, -h, -h, 1, 0), c(h, h, -h, 1, 1), c(-h, h, -h, 0, 1), in);
    // This sloped face passes through the origin, which therefore could not tell its two sides
    // apart; hence the centroid as the inside point.
    e.Quad(c(-h, h, -h, 0, 1), c(h, h, -h, 1, 1), c(h, -h, h, 1, 0), c(-h, -h, h, 0, 0), in);
    e.Triangle(c(-h, -h, -h, 0, 0), c(-h, -h, h, 1, 0), c(-h, h, -h, 0, 1), in);
    e.Triangle(c(h, -h, -h, 0, 0), c(h, -h, h, 1, 0), c(h, h, -h, 0, 1), in);
}

// A surface of revolution around y through the profile points (radius, height), bottom to
// top; a radius of 0 closes the end.
void Lathe(Emitter& e, const std::vector<std::pair<float, float>>& profile, int segments,
           bool capBottom, bool capTop) {
    // The profile must hold at least one point.
    const float yMin = profile.front().second;
    const float yMax = profile.back().second;
    // A profile without height would divide by zero when v is computed.
    const float span = yMax - yMin > 1e-6f ? yMax - yMin : 1.0f;
    // s = segments lands on the same place as s = 0 but with u = 1, so the last strip does not run
    // back through the whole texture.
    auto at = [&](size_t i, int s) {
        float a = 2 * Pi * static_cast<float>(s) / static_cast<float>(segments);
        float r = profile[i].first;
        float y = profile[i].second;
        return Corner{{r * std::sin(a), y, r * std::cos(a)},
                      static_cast<float>(s) / static_cast<float>(segments),
                      (y - yMin) / span};
    };
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        // Each band is oriented from the axis at its own mid-height.
        const float yMid = (profile[i].second + profile[i + 1].second) * 0.5f;
        const Vec3 axis{0, yMid, 0};
        for (int s = 0; s < segments; ++s) {
            e.Quad(at(i, s), at(i, s + 1), at(i + 1, s + 1), at(i + 1, s), axis);
        }
    }
    const Vec3 centre{0, (yMin + yMax) * 0.5f, 0};
    auto cap = [&](size_t i) {
        Corner mid{{0, profile[i].second, 0}, 0.5f, (profile[i].second - yMin) / span};
        for (int s = 0; s < segments; ++s) {
            e.Triangle(mid, at(i, s), at(i, s + 1), centre);
        }
    };
    // An end of radius 0 is already closed by its band and needs no cap.
    if (capBottom && profile.front().first > 0) {
        cap(0);
    }
    if (capTop && profile.back().first > 0) {
        cap(profile.size() - 1);
    }
}

// `from` and `to` are fractions of the way from the bottom pole (0) to the top pole (1), with the
// equator at 0.5. Callers pass at least 2 rings, giving rings + 1 points.
std::vector<std::pair<float, float>> SphereProfile(int rings, float radius, float yCentre,
                                                   float from, float to) {
    std::vector<std::pair<float, float>> p;
    for (int i = 0; i <= rings; ++i) {
        float t = from + (to - from) * static_cast<float>(i) / static_cast<float>(rings);
        float a = -Pi / 2 + Pi * t;
        p.emplace_back(radius * std::cos(a), yCentre + radius * std::sin(a));
    }
    // The cosine at a pole is not exactly 0 in floats; forcing it makes the corners there
    // coincide.
    p.front().first = from <= 0 ? 0 : p.front().first;
    p.back().first = to >= 1 ? 0 : p.back().first;
    return p;
}

// `tube` is the tube's diameter, taken out of the outer radius: 0.2 gives r = 0.1 and R = 0.4, so
// the rim stays at 0.5 and the hole has radius 0.3.
void Torus(Emitter& e, int segments, float tube) {
    const float r = tube * 0.5f;
    const float R = 0.5f - r;
    // Half as many sides as segments, but at least 6: 20 segments give 10, while 8 would give only
    // 4.
    const int minor = std::max(6, segments / 2);
    auto at = [&](int i, int j) {
        float a = 2 * Pi * static_cast<float>(i) / static_cast<float>(segments);
        float b = 2 * Pi * static_cast<float>(j) / static_cast<float>(minor);
        float d = R + r * std::cos(b);
        return Corner{{d * std::cos(a), d * std::sin(a), r * std::sin(b)},
                      static_cast<float>(i) / static_cast<float>(segments),
                      static_cast<float>(j) / static_cast<float>(minor)};
    };
    for (int i = 0; i < segments; ++i) {
        float a = 2 * Pi * (static_cast<float>(i) + 0.5f) / static_cast<float>(segments);
        // The inside point is on the tube's centre line, midway along the segment. From the torus
        // centre, the faces around the hole would be turned the wrong way.
        const Vec3 ring{R * std::cos(a), R * std::sin(a), 0};
        for (int j = 0; j < minor; ++j) {
            e.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), ring);
        }
    }
}

// A segment count of 0 or less selects the primitive's default.
void Emit(Emitter& e, const ModelData::Part& part) {
    const int seg = part.segments;
    switch (part.primitive) {
        case Primitive::Box:
            Box(e);
            break;
        case Primitive::Wedge:
            Wedge(e);
            break;
        case Primitive::Sphere: {
            int s = seg > 0 ? seg : 10;
            // The default 10 segments give max(3, 6) = 6 rings. Both ends are poles, so no caps
            // are needed.
            Lathe(e, SphereProfile(std::max(3, s / 2 + 1), 0.5f, 0, 0, 1), s, false, false);
            break;
        }
        case Primitive::Cylinder:
            Lathe(e, {{0.5f, -0.5f}, {0.5f, 0.5f}}, seg > 0 ? seg : 12, true, true);
            break;
        case Primitive::Cone:
            Lathe(e, {{0.5f, -0.5f}, {0.0f, 0.5f}}, seg > 0 ? seg : 12, true, false);
            break;
        case Primitive::Capsule: {
            int s = seg > 0 ? seg : 10;
            int rings = std::max(2, s / 4);
            auto bottom = SphereProfile(rings, 0.5f, -0.5f, 0, 0.5f);
            auto top = SphereProfile(rings, 0.5f, 0.5f, 0.5f, 1);
            // The half spheres end and start at radius 0.5, at heights -0.5 and 0.5; the band
            // joining those two points is the straight wall.
            bottom.insert(bottom.end(), top.begin(), top.end());
            Lathe(e, bottom, s, false, false);
            break;
        }
        case Primitive::Torus:
            Torus(e, seg > 0 ? seg : 20, part.tube);
            break;
        case Primitive::Quad: {
            // A flat face has no interior, so a point beneath it makes it face +y.
            const Vec3 below{0, -1, 0};
            e.Quad({{-0.5f, 0, -0.5f}, 0, 0}, {{0.5f, 0, -0.5f}, 1, 0}, {{0.5f, 0, 0.5f}, 1, 1},
                   {{-0.5f, 0, 0.5f}, 0, 1}, below);
            break;
        }
    }
}
}  // namespace

// Each pass appends to the mesh, so a mirrored part adds twice the triangles.
void MeshBuilder::AddPart(MeshData& mesh, const ModelData::Part& part) {
    {
        Emitter e(mesh, part, false);
        Emit(e, part);
    }
    if (part.mirror) {
        Emitter e(mesh, part, true);
        Emit(e, part);
    }
}

void MeshBuilder::ComputeBounds(MeshData& mesh) {
    if (mesh.vertices.empty()) {
        // Without vertices the bounds become a zero box rather than the inverted start values
        // below.
        mesh.boundsMin = mesh.boundsMax = Vec3{};
        return;
    }
    // Starting inverted lets the first vertex set both corners.
    Vec3 lo{1e30f, 1e30f, 1e30f};
    Vec3 hi{-1e30f, -1e30f, -1e30f};
    for (const MeshData::Vertex& v : mesh.vertices) {
        lo = {std::min(lo.x, v.position[0]), std::min(lo.y, v.position[1]),
              std::min(lo.z, v.position[2])};
        hi = {std::max(hi.x, v.position[0]), std::max(hi.y, v.position[1]),
              std::max(hi.z, v.position[2])};
    }
    mesh.boundsMin = lo;
    mesh.boundsMax = hi;
}

MeshData MeshBuilder::Build(const ModelData::Model& model) {
    MeshData mesh;
    for (const ModelData::Part& part : model.parts) {
        AddPart(mesh, part);
    }
    ComputeBounds(mesh);
    return mesh;
}

}  // namespace render
