#pragma once

#include <vector>

#include "engine/Vec3.h"

namespace render {

// A flat-shaded triangle list on the CPU, as it is uploaded: three vertices per triangle, each
// carrying its face's normal.
struct MeshData {
    struct Vertex {
        float position[3];
        float normal[3];
        float uv[2];
        // Part colour; `tint` 1 multiplies it by the material colour, 0 keeps it fixed.
        float color[3];
        float tint;
        // 1 where the material's texture may paint over the colour.
        float textured;
        // Share of the colour shown unlit.
        float glow;
    };

    std::vector<Vertex> vertices;
    engine::Vec3 boundsMin;
    engine::Vec3 boundsMax;

    int TriangleCount() const { return static_cast<int>(vertices.size() / 3); }
    engine::Vec3 Size() const { return boundsMax - boundsMin; }
};

}  // namespace render
