/*
 * Builds triangle meshes from model descriptions and checks their geometry. Small models made in
 * the tests cover each primitive's size, triangle count and facing, then part placement, mirroring
 * and colour flags. A fixture loads the shipped models and compares their outlines and details.
 * Both groups use one shared helper that walks the vertices three at a time and checks normals
 * against winding.
 */
#include "render/MeshBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "../support/ShippedData.h"

namespace {

using engine::Vec3;
using render::MeshBuilder;
using render::MeshData;
using render::ModelData;

// The part keeps its default size, placement and segment count, so the mesh shows the bare
// primitive.
ModelData::Model One(ModelData::Primitive p) {
    ModelData::Model m;
    ModelData::Part part;
    part.primitive = p;
    m.parts.push_back(part);
    return m;
}

Vec3 At(const float* f) {
    return {f[0], f[1], f[2]};
}

// Every triangle's stored normal is unit length, agrees with its winding, and (for a shape
// that is convex around `centre`) faces away from the centre.
void ExpectOutwardFlatFaces(const MeshData& mesh, const Vec3& centre, const std::string& what,
                            bool convex = true) {
    // A failing ASSERT leaves just this helper, not the calling test, which carries on with its
    // own checks.
    ASSERT_FALSE(mesh.vertices.empty()) << what;
    ASSERT_EQ(mesh.vertices.size() % 3, 0u) << what;
    // Vertices are not shared between triangles: each group of three is one face, and this lets
    // every corner carry the flat face normal.
    for (size_t i = 0; i < mesh.vertices.size(); i += 3) {
        const MeshData::Vertex* v = &mesh.vertices[i];
        const Vec3 n = At(v[0].normal);
        EXPECT_NEAR(n.Magnitude(), 1.0f, 1e-4f) << what << " triangle " << i / 3;
        // Flat: the three corners share the face's normal.
        EXPECT_EQ(n, At(v[1].normal)) << what;
        EXPECT_EQ(n, At(v[2].normal)) << what;
        const Vec3 a = At(v[0].position), b = At(v[1].position), c = At(v[2].position);
        // The corners run counter-clockwise as seen from the side the normal points to. A dot
        // product above 0.999 allows about 2.5 degrees between the stored and the computed normal;
        // reversed winding would give about -1.
        const Vec3 wound = Vec3::Cross(b - a, c - a).Normalized();
        EXPECT_GT(Vec3::Dot(wound, n), 0.999f) << what << " triangle " << i / 3;
        if (convex) {
            // This works for a convex shape with centre inside it. On a ring or a model of several
            // parts, a correct face may well look towards the centre, so such callers pass false.
            const Vec3 centroid = (a + b + c) / 3.0f;
            EXPECT_GT(Vec3::Dot(n, centroid - centre), 0.0f) << what << " triangle " << i / 3;
        }
    }
}

TEST(MeshBuilder, PrimitivesAreUnitSizedClosedAndFaceOutward) {
    struct Case {
        ModelData::Primitive primitive;
        const char* name;
        Vec3 size;  // bounds expected (round shapes may fall short by their facets)
        float tolerance;
        int triangles;  // exact count for the default segments; 0: not checked
    };
    // With 12 segments the cylinder has two side triangles and one in each cap per segment, 12 * 4
    // = 48, and the cone one side and one base triangle, 12 * 2 = 24. The wedge has two triangular
    // ends and three rectangles of two triangles, which makes 8.
    const Case cases[] = {
        {ModelData::Primitive::Box, "box", {1, 1, 1}, 1e-6f, 12},
        {ModelData::Primitive::Wedge, "wedge", {1, 1, 1}, 1e-6f, 8},
        {ModelData::Primitive::Cylinder, "cylinder", {1, 1, 1}, 0.05f, 12 * 4},
        {ModelData::Primitive::Cone, "cone", {1, 1, 1}, 0.05f, 12 * 2},
        {ModelData::Primitive::Sphere, "sphere", {1, 1, 1}, 0.06f, 0},
        {ModelData::Primitive::Capsule, "capsule", {1, 2, 1}, 0.06f, 0},
    };
    for (const Case& c : cases) {
        MeshData mesh = MeshBuilder::Build(One(c.primitive));
        // The wedge fills half of its box, so the box centre lies on its sloping face and cannot
        // serve as an inside point. The centroid of its triangular profile does: the mean of -0.5,
        // -0.5 and 0.5 is -1/6.
        ExpectOutwardFlatFaces(mesh,
                               {0, c.primitive == ModelData::Primitive::Wedge ? -1.0f / 6 : 0,
                                c.primitive == ModelData::Primitive::Wedge ? -1.0f / 6 : 0},
                               c.name);
        const Vec3 size = mesh.Size();
        // Height has to be exact for every shape, while the width and depth of round ones may fall
        // short by the listed tolerance but not exceed the unit size.
        EXPECT_NEAR(size.y, c.size.y, 1e-5f) << c.name;
        EXPECT_LE(size.x, c.size.x + 1e-5f) << c.name;
        EXPECT_GE(size.x, c.size.x - c.tolerance) << c.name;
        EXPECT_LE(size.z, c.size.z + 1e-5f) << c.name;
        EXPECT_GE(size.z, c.size.z - c.tolerance) << c.name;
        // Centred on the origin.
        EXPECT_NEAR(mesh.boundsMin.y + mesh.boundsMax.y, 0.0f, 1e-5f) << c.name;
        if (c.triangles > 0) {
            EXPECT_EQ(mesh.TriangleCount(), c.triangles) << c.name;
        }
    }
}

TEST(MeshBuilder, TorusRingsTheZAxisAndFacesAwayFromItsTube) {
    ModelData::Model m = One(ModelData::Primitive::Torus);
    // The tube is 0.2 thick and the whole ring 1 wide, so the tube's centre runs at radius 0.5 -
    // 0.1 = 0.4.
    m.parts[0].tube = 0.2f;
    MeshData mesh = MeshBuilder::Build(m);
    // Faces around the hole look towards the origin, so the convex check is off and the loop below
    // tests the direction instead.
    ExpectOutwardFlatFaces(mesh, {}, "torus", false);
    EXPECT_NEAR(mesh.Size().x, 1.0f, 0.02f);
    EXPECT_NEAR(mesh.Size().y, 1.0f, 0.02f);
    EXPECT_NEAR(mesh.Size().z, 0.2f, 0.01f);
    // Outward from the tube: each face looks away from the nearest point of the centre ring.
    const float R = 0.4f;
    for (size_t i = 0; i < mesh.vertices.size(); i += 3) {
        Vec3 centroid = (At(mesh.vertices[i].position) + At(mesh.vertices[i + 1].position) +
                         At(mesh.vertices[i + 2].position)) /
                        3.0f;
        // Dropping z and stretching the result to the ring radius gives the point of the centre
        // ring nearest to this face.
        Vec3 onRing = Vec3{centroid.x, centroid.y, 0}.Normalized() * R;
        EXPECT_GT(Vec3::Dot(At(mesh.vertices[i].normal), centroid - onRing), 0.0f);
    }
}

TEST(MeshBuilder, PartTransformsMirrorsAndColourRulesReachTheVertices) {
    ModelData::Model m;
    ModelData::Part arm;
    arm.primitive = ModelData::Primitive::Box;
    arm.offset = {0.5f, 1, 0};
    arm.scale = {0.2f, 0.6f, 0.2f};
    arm.rotation = {0, 0, 0};
    arm.mirror = true;
    arm.color = {0.5f, 0.25f, 1};
    arm.tinted = true;
    arm.textured = false;
    arm.v0 = 0.2f;
    arm.v1 = 0.4f;
    m.parts.push_back(arm);
    ModelData::Part eye;
    eye.primitive = ModelData::Primitive::Box;
    eye.offset = {0, 2, 0};
    eye.scale = {0.1f, 0.1f, 0.1f};
    eye.rotation = {0, 45, 0};
    eye.tinted = false;
    m.parts.push_back(eye);

    MeshData mesh = MeshBuilder::Build(m);
    // A box has 12 triangles, and the mirrored arm counts as two boxes. Later checks rely on the
    // order: vertices 0 to 35 are the arm, 36 to 71 its mirror image, and the eye starts at 72.
    ASSERT_EQ(mesh.TriangleCount(), 12 * 3);
    // The mirror image lands on the other side and the whole is symmetric in x.
    EXPECT_NEAR(mesh.boundsMin.x, -0.6f, 1e-5f);
    // The arm's centre at 0.5 plus half its width of 0.2 gives 0.6. Its lowest point is 1 - 0.6 /
    // 2 = 0.7.
    EXPECT_NEAR(mesh.boundsMax.x, 0.6f, 1e-5f);
    EXPECT_NEAR(mesh.boundsMin.y, 0.7f, 1e-5f);
    // A 45° turn about y widens the eye's footprint to its diagonal.
    EXPECT_NEAR(mesh.boundsMax.y, 2.05f, 1e-5f);
    float eyeMaxZ = 0;
    for (size_t i = 24 * 3; i < mesh.vertices.size(); ++i) {
        eyeMaxZ = std::max(eyeMaxZ, mesh.vertices[i].position[2]);
    }
    // The eye's half side is 0.05, so its corner reaches 0.05 * sqrt(2), about 0.0707, which
    // equals 0.1 * sqrt(0.5).
    EXPECT_NEAR(eyeMaxZ, 0.1f * std::sqrt(0.5f), 1e-4f);
    // Mirrored faces still face outward from each arm's own centre.
    MeshData left, right;
    left.vertices.assign(mesh.vertices.begin(), mesh.vertices.begin() + 36);
    right.vertices.assign(mesh.vertices.begin() + 36, mesh.vertices.begin() + 72);
    ExpectOutwardFlatFaces(left, {0.5f, 1, 0}, "arm");
    // Negating x reverses the winding of a triangle, so the builder must turn the corner order
    // back for the mirrored arm; otherwise winding and normal would disagree here.
    ExpectOutwardFlatFaces(right, {-0.5f, 1, 0}, "mirrored arm");

    // Both arms must carry the part's flags and colour, and their v coordinate must stay inside
    // the range from v0 to v1, here 0.2 to 0.4.
    for (size_t i = 0; i < 72; ++i) {
        const MeshData::Vertex& v = mesh.vertices[i];
        EXPECT_EQ(v.tint, 1.0f);
        EXPECT_EQ(v.textured, 0.0f);
        EXPECT_EQ(v.color[1], 0.25f);
        EXPECT_GE(v.uv[1], 0.2f - 1e-6f);
        EXPECT_LE(v.uv[1], 0.4f + 1e-6f);
    }
    // The last vertex belongs to the eye, which shows that the flags are kept per part and not for
    // the whole mesh.
    EXPECT_EQ(mesh.vertices.back().tint, 0.0f);
}

// The shipped unit models read apart by their silhouettes and show their upgrades.
class ShippedModels : public ::testing::Test {
protected:
    // The data is loaded again for each test. A failed ASSERT here makes the framework skip the
    // test body, so the tests do not run on an unloaded model set.
    void SetUp() override {
        auto data = ModelData::Load(testsupport::ShippedDataDir());
        ASSERT_TRUE(data) << data.ErrorMessage();
        m_data = std::move(*data);
    }
    // An unknown kind is recorded as a failure and gives an empty mesh, so the caller can go on
    // without a null check.
    MeshData Mesh(const std::string& kind) {
        const ModelData::Model* m = m_data.FindModel(kind);
        EXPECT_NE(m, nullptr) << kind;
        return m ? MeshBuilder::Build(*m) : MeshData{};
    }
    ModelData m_data;
};

TEST_F(ShippedModels, UnitsStandOnTheirFeetAboutTwoUnitsTall) {
    for (const char* kind : {"melee_stage1", "melee_stage2", "projectile_stage1",
                             "projectile_stage2", "boss_stage1", "boss_stage2"}) {
        MeshData mesh = Mesh(kind);
        // With the convex check off, the centre argument has no effect; winding and normals are
        // still checked.
        ExpectOutwardFlatFaces(mesh, mesh.boundsMin, kind, false);
        EXPECT_NEAR(mesh.boundsMin.y, 0.0f, 0.02f) << kind;
        EXPECT_GT(mesh.Size().y, 1.8f) << kind;
        EXPECT_LT(mesh.Size().y, 2.6f) << kind;
    }
}

TEST_F(ShippedModels, MeleeIsStockierThanProjectileAndTheBossIsBiggest) {
    // Width over height measures stockiness independently of overall size. A melee ratio of 0.7,
    // for example, would require the thrower to stay below 0.5.
    auto ratio = [](const MeshData& m) { return m.Size().x / m.Size().y; };
    const MeshData melee = Mesh("melee_stage1");
    const MeshData thrower = Mesh("projectile_stage1");
    const MeshData boss = Mesh("boss_stage1");
    EXPECT_GT(ratio(melee), ratio(thrower) * 1.4f);
    EXPECT_GT(boss.Size().x, melee.Size().x);
    EXPECT_GT(boss.Size().y, melee.Size().y);
    // The thrower's raised arm makes it taller than its body suggests.
    EXPECT_GT(thrower.Size().y, melee.Size().y);
}

TEST_F(ShippedModels, StageTwoEnclosesStageOneAndAddsToIt) {
    for (const char* family : {"melee", "projectile", "boss"}) {
        const MeshData s1 = Mesh(std::string(family) + "_stage1");
        const MeshData s2 = Mesh(std::string(family) + "_stage2");
        // Stage 2's box must contain stage 1's: each minimum may not be greater and each maximum
        // not smaller, apart from rounding.
        EXPECT_LE(s2.boundsMin.x, s1.boundsMin.x + 1e-5f) << family;
        EXPECT_LE(s2.boundsMin.y, s1.boundsMin.y + 1e-5f) << family;
        EXPECT_LE(s2.boundsMin.z, s1.boundsMin.z + 1e-5f) << family;
        EXPECT_GE(s2.boundsMax.x, s1.boundsMax.x - 1e-5f) << family;
        EXPECT_GE(s2.boundsMax.y, s1.boundsMax.y - 1e-5f) << family;
        EXPECT_GE(s2.boundsMax.z, s1.boundsMax.z - 1e-5f) << family;
        const Vec3 a = s1.Size(), b = s2.Size();
        // Containment alone would also accept equal boxes, so the volume must grow by more than 5
        // percent: a box of 1 x 2 x 1 needs over 2.1.
        EXPECT_GT(b.x * b.y * b.z, a.x * a.y * a.z * 1.05f) << family;
        EXPECT_GT(s2.TriangleCount(), s1.TriangleCount()) << family;
    }
}

TEST_F(ShippedModels, BodiesCarryTheSideTextureAndFixedDetails) {
    for (const char* kind : {"melee_stage1", "projectile_stage1", "boss_stage1"}) {
        const MeshData mesh = Mesh(kind);
        // These count vertices, not triangles, and the two groups may overlap; it matters just
        // that neither is empty.
        int textured = 0, fixed = 0;
        for (const MeshData::Vertex& v : mesh.vertices) {
            textured += v.textured > 0 ? 1 : 0;
            fixed += v.tint == 0 ? 1 : 0;
        }
        EXPECT_GT(textured, 0) << kind << ": nothing shows the side";
        EXPECT_GT(fixed, 0) << kind << ": no fixed-colour details (eyes, steel)";
    }
}

}  // namespace
