#pragma once

#include "render/MeshData.h"
#include "render/ModelData.h"

namespace render {

// Turns the primitive parts of a model into one flat-shaded triangle list. Every primitive
// is unit-sized and centred in its own space (box: unit cube; sphere, cylinder, cone: diameter
// 1, height 1; capsule: diameter 1, height 2; torus: outer diameter 1 around z; wedge: a unit
// cube cut from its top back edge to its bottom front edge; quad: a unit square facing +y).
class MeshBuilder {
public:
    static MeshData Build(const ModelData::Model& model);
    // Appends one part (and its mirror image when asked) without touching the bounds.
    static void AddPart(MeshData& mesh, const ModelData::Part& part);
    // Recomputes boundsMin/boundsMax from the vertices.
    static void ComputeBounds(MeshData& mesh);
};

}  // namespace render
