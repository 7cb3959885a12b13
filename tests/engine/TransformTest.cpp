/*
 * Exercises the engine's transforms on small scene trees: Euler conversion, local against world
 * poses, reparenting, sibling order, and poses read again after something above them changed. The
 * earlier tests compare with results worked out by hand, mostly within a tolerance. The later ones
 * recompute the expected pose from the local values up the parent chain and demand exact equality,
 * so the order of the float operations matters there as well as the maths. Tests share no objects,
 * but inside a test the steps build on one another and cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "../support/ExpectNear.h"
#include "engine/World.h"

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;

namespace {

TEST(Transform, EulerRoundTripsAndAppliesZThenXThenY) {
    struct Case {
        Vec3 euler;
    };
    // Angles have to come back in the form they went in, so the inputs are written from 0 up to
    // 360 (350, not -10) and the pitch stays within 90 degrees of level. Past that, a second set
    // of angles describes the same rotation and the round trip could return that one.
    for (Vec3 e : {Vec3{0, 0, 0}, Vec3{10, 20, 30}, Vec3{0, 270, 0}, Vec3{45, 0, 90},
                   Vec3{350, 10, 355}, Vec3{80, 200, 5}}) {
        ExpectNear(Quat::Euler(e).EulerAngles(), e, 1e-2f);
    }
    // Yaw of 90 turns forward (+z) to +x; pitch of 90 turns forward down to -y.
    ExpectNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), {1, 0, 0});
    ExpectNear(Quat::Euler(90, 0, 0) * Vec3::Forward(), {0, -1, 0});
    // Composite: z is applied first, y last.
    Quat q = Quat::Euler(0, 90, 90);
    // Right is +x: the z turn takes it to +y, which the yaw then leaves alone, giving (0, 1, 0).
    // With the yaw first it would end at (0, 0, -1), so this input tells the two orders apart.
    ExpectNear(q * Vec3::Right(), Quat::Euler(0, 90, 0) * (Quat::Euler(0, 0, 90) * Vec3::Right()));
}

TEST(Transform, WorldAndLocalFollowTheParentChain) {
    engine::World world;
    SceneObject& parent = world.Add(SceneObject::Create("p"));
    parent.GetTransform().SetPosition({1, 2, 3});
    parent.GetTransform().SetEulerAngles({0, 90, 0});
    parent.GetTransform().SetLocalScale({2, 2, 2});
    SceneObject& child = parent.AddChild(SceneObject::Create("c"));
    child.GetTransform().SetLocalPosition({0, 0, 1});
    // The local point is scaled, turned, then moved: (0, 0, 1) doubles to (0, 0, 2), the yaw of 90
    // makes it (2, 0, 0), and adding (1, 2, 3) gives (3, 2, 3).
    ExpectNear(child.GetTransform().Position(), {3, 2, 3});
    child.GetTransform().SetPosition({1, 2, 5});
    // The same steps undone in reverse: (1, 2, 5) minus (1, 2, 3) is (0, 0, 2), turning back gives
    // (-2, 0, 0), and dividing by the scale of 2 gives (-1, 0, 0).
    ExpectNear(child.GetTransform().LocalPosition(), {-1, 0, 0});
    ExpectNear(child.GetTransform().Forward(), {1, 0, 0});
    ExpectNear(child.GetTransform().LossyScale(), {2, 2, 2});

    // Reparenting keeps the world pose by default.
    child.GetTransform().SetParent(nullptr);
    ExpectNear(child.GetTransform().Position(), {1, 2, 5});
    // With no parent left to supply the factor of 2, the child's own local scale has to take it
    // over for the world scale to stay the same.
    ExpectNear(child.GetTransform().LossyScale(), {2, 2, 2});
    EXPECT_EQ(child.Parent(), nullptr);
}

TEST(Transform, LookAtAndDirections) {
    engine::World world;
    SceneObject& o = world.Add(SceneObject::Create("o"));
    o.GetTransform().LookAt(Vec3{-5, 0, 0});
    ExpectNear(o.GetTransform().Forward(), {-1, 0, 0});
    ExpectNear(o.GetTransform().Up(), {0, 1, 0});
    // Looking along -x with +y up puts right at +z, the cross product of up and forward.
    ExpectNear(o.GetTransform().Right(), {0, 0, 1});
}

TEST(Transform, SiblingOrderMovesShiftOthers) {
    engine::World world;
    SceneObject& root = world.Add(SceneObject::Create("root"));
    for (const char* n : {"a", "b", "c", "d"}) {
        root.AddChild(SceneObject::Create(n));
    }
    auto order = [&] {
        std::string s;
        for (const auto& c : root.Children()) {
            s += c->Name();
        }
        return s;
    };
    // The index is the object's final place: d leaves the end and lands at 1, and b and c each
    // shift one place back.
    root.FindChild("d")->GetTransform().SetSiblingIndex(1);
    EXPECT_EQ(order(), "adbc");
    root.FindChild("a")->GetTransform().SetAsLastSibling();
    EXPECT_EQ(order(), "dbca");
    // An index past the end means the last place, so 99 puts c behind a.
    root.FindChild("c")->GetTransform().SetSiblingIndex(99);
    EXPECT_EQ(order(), "dbac");
    EXPECT_EQ(root.FindChild("a")->GetTransform().GetSiblingIndex(), 2);
    EXPECT_EQ(root.GetTransform().Find("b")->GetSceneObject().Name(), "b");
}

TEST(Transform, ReparentingUnderOwnDescendantIsRefused) {
    engine::World world;
    SceneObject& a = world.Add(SceneObject::Create("a"));
    SceneObject& b = a.AddChild(SceneObject::Create("b"));
    // Accepting this would close a loop between a and b, and a walk up the parents, as
    // FreshRotation below does, would never end. Both links must stay as they were.
    a.GetTransform().SetParent(&b.GetTransform());
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(b.Parent(), &a);
}

}  // namespace

namespace {

// The rotation up the chain, multiplied afresh from the local ones.
Quat FreshRotation(const engine::Transform& t) {
    const engine::Transform* p = t.Parent();
    // The parent's rotation goes on the left, so the local one acts first. Products are grouped
    // from the root down, which matters because the callers compare exactly and regrouping float
    // products can change the last bits.
    return p ? FreshRotation(*p) * t.LocalRotation() : t.LocalRotation();
}

// The scale up the chain, multiplied afresh from the local ones.
Vec3 FreshScale(const engine::Transform& t) {
    const engine::Transform* p = t.Parent();
    // Scales multiply per axis and ignore any rotation between the levels: (2, 2, 2) over (0.5,
    // 0.25, 3) gives (1, 0.5, 6).
    return p ? Vec3::Scale(FreshScale(*p), t.LocalScale()) : t.LocalScale();
}

TEST(Transform, AWorldPoseAndScaleReadBeforeAChangeAboveItFollowTheChange) {
    engine::World world;
    SceneObject& top = world.Add(SceneObject::Create("top"));
    SceneObject& other = world.Add(SceneObject::Create("other"));
    other.GetTransform().SetPosition({-4, 1, 0});
    other.GetTransform().SetEulerAngles({0, 30, 0});
    SceneObject& mid = top.AddChild(SceneObject::Create("mid"));
    SceneObject& leaf = mid.AddChild(SceneObject::Create("leaf"));
    // The offset from mid makes turns and scales above the leaf show up in its position, not just
    // in its rotation and scale.
    leaf.GetTransform().SetLocalPosition({0, 0, 1});
    engine::Transform& t = leaf.GetTransform();
    engine::Transform& m = mid.GetTransform();

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // The changes run in this order on one tree and accumulate, so which objects sit above the
    // leaf depends on the entries before. Moving or dropping a reparenting entry changes what the
    // later ones test.
    const std::vector<Change> changes = {
        {"top moves",
         [&] {
             top.GetTransform().SetLocalPosition({1, 2, 3});
         }},
        {"top turns",
         [&] {
             top.GetTransform().SetLocalEulerAngles({0, 90, 0});
         }},
        {"top grows",
         [&] {
             top.GetTransform().SetLocalScale({2, 2, 2});
         }},
        {"mid placed in the world",
         [&] {
             m.SetPosition({5, 0, 5});
         }},
        {"mid turned in the world", [&] { m.SetRotation(Quat::Euler(10, 0, 20)); }},
        {"mid rotates",
         [&] {
             m.Rotate({0, 45, 0});
         }},
        {"mid translates",
         [&] {
             m.Translate({0, 1, 0});
         }},
        {"mid under another parent", [&] { m.SetParent(&other.GetTransform(), false); }},
        {"the other parent moves",
         [&] {
             // Mid hangs under this object by now, having kept its local pose because of the
             // false, so the move has to reach the leaf through a parent it did not start with.
             other.GetTransform().SetLocalPosition({7, 0, 0});
         }},
        {"mid becomes a root", [&] { m.SetParent(nullptr); }},
        {"mid back under top", [&] { m.SetParent(&top.GetTransform()); }},
        {"top moves again",
         [&] {
             top.GetTransform().SetLocalPosition({0, -3, 0});
         }},
        {"mid shrinks",
         [&] {
             m.SetLocalScale({0.5f, 0.25f, 3});
         }},
        {"the leaf grows",
         [&] {
             t.SetLocalScale({1.5f, 1.5f, 1.5f});
         }},
        {"mid under another parent again", [&] { m.SetParent(&other.GetTransform()); }},
        {"the other parent grows",
         [&] {
             other.GetTransform().SetLocalScale({3, 1, 1});
         }},
    };
    // The three reads come before the change on purpose: they give the transform the chance to
    // keep a pose that the change then makes outdated. Without them a missed update could go
    // unnoticed.
    for (const Change& c : changes) {
        (void)t.Position();
        (void)t.Rotation();
        (void)t.LossyScale();
        c.apply();
        // The same arithmetic as a fresh walk up the chain, to the bit.
        const Vec3 fresh = t.Parent()->TransformPoint(t.LocalPosition());
        EXPECT_EQ(t.Position().x, fresh.x) << c.name;
        EXPECT_EQ(t.Position().y, fresh.y) << c.name;
        EXPECT_EQ(t.Position().z, fresh.z) << c.name;
        const Quat q = FreshRotation(t);
        EXPECT_TRUE(t.Rotation().x == q.x && t.Rotation().y == q.y && t.Rotation().z == q.z &&
                    t.Rotation().w == q.w)
            << c.name;
        const Vec3 scale = FreshScale(t);
        EXPECT_TRUE(t.LossyScale().x == scale.x && t.LossyScale().y == scale.y &&
                    t.LossyScale().z == scale.z)
            << c.name;
    }
}

// Moves anywhere in a tree, with only some poses read in between (a unit's parts that nobody
// reads, a sibling read while another is not): every pose read afterwards is the fresh one.
TEST(Transform, KeptPosesDeepInATreeFollowMovesWhicheverWereReadBefore) {
    engine::World world;
    SceneObject& top = world.Add(SceneObject::Create("top"));
    SceneObject& mid = top.AddChild(SceneObject::Create("mid"));
    SceneObject& leafA = mid.AddChild(SceneObject::Create("leafA"));
    SceneObject& leafB = mid.AddChild(SceneObject::Create("leafB"));
    SceneObject& deep = leafB.AddChild(SceneObject::Create("deep"));
    SceneObject& side = top.AddChild(SceneObject::Create("side"));
    // Besides setting the starting poses, the index is what the random draw below selects by. For
    // example leafB, at 3, starts at (3, 1, -3) with angles (0, 45, 5).
    const std::vector<engine::Transform*> all = {&top.GetTransform(),   &mid.GetTransform(),
                                                 &leafA.GetTransform(), &leafB.GetTransform(),
                                                 &deep.GetTransform(),  &side.GetTransform()};
    for (size_t i = 0; i < all.size(); ++i) {
        all[i]->SetLocalPosition({static_cast<float>(i), 1, -static_cast<float>(i)});
        all[i]->SetLocalEulerAngles({0, 15.0f * static_cast<float>(i), 5});
    }

    // The fixed seed makes a failing step number reproducible. All draws share this one state, so
    // adding or removing a draw changes the whole sequence after it.
    uint32_t state = 12345;
    auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        // The low bits of a generator that wraps at a power of two repeat after short cycles, so
        // they are dropped before the remainder is taken. n must not be zero.
        return (state >> 8) % n;
    };
    for (int step = 0; step < 400; ++step) {
        engine::Transform& moved = *all[next(static_cast<uint32_t>(all.size()))];
        const float f = static_cast<float>(next(100)) * 0.1f;
        switch (next(3)) {
            case 0:
                moved.SetLocalPosition({f, -f, 0.5f * f});
                break;
            case 1:
                // This and the next case set world values, which have to be converted through the
                // parent's current pose, while case 0 writes the local position directly.
                moved.SetPosition({-f, f, 2});
                break;
            default:
                moved.SetRotation(Quat::Euler(0, 7 * f, f));
                break;
        }
        // Some poses are read (and so kept) before the next move; the others are not.
        for (engine::Transform* t : all) {
            // A skipped pose goes into the next move unread, so several moves can pile up above it
            // before it is read again.
            if (next(2) == 0) {
                continue;
            }
            const engine::Transform* p = t->Parent();
            const Vec3 fresh = p ? p->TransformPoint(t->LocalPosition()) : t->LocalPosition();
            const Vec3 kept = t->Position();
            ASSERT_TRUE(kept.x == fresh.x && kept.y == fresh.y && kept.z == fresh.z)
                << "step " << step << ", " << t->GetSceneObject().Name();
            const Quat q = FreshRotation(*t);
            const Quat r = t->Rotation();
            ASSERT_TRUE(r.x == q.x && r.y == q.y && r.z == q.z && r.w == q.w)
                << "step " << step << ", " << t->GetSceneObject().Name();
        }
    }
}

// Through levels that neither turn nor scale, a point is mapped by adding or subtracting the
// level's position instead of the full product; the results must be the very same bits, the
// sign of every zero included, whatever the chain above and the point.
TEST(Transform, PointsThroughUnturnedLevelsMatchTheFullProductBitForBit) {
    auto bits = [](const Vec3& v) {
        // Comparing bit patterns tells -0.0 from 0.0 and lets a NaN match itself; == on floats
        // does neither.
        return std::vector<uint32_t>{std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y),
                                     std::bit_cast<uint32_t>(v.z)};
    };
    // The full arithmetic of one level and of the chain above it, as written without shortcuts.
    std::function<Vec3(const engine::Transform&, Vec3)> up = [&](const engine::Transform& t,
                                                                 Vec3 v) {
        Vec3 p = t.LocalRotation() * Vec3::Scale(t.LocalScale(), v) + t.LocalPosition();
        return t.Parent() ? up(*t.Parent(), p) : p;
    };
    std::function<Vec3(const engine::Transform&, Vec3)> down = [&](const engine::Transform& t,
                                                                   Vec3 w) {
        // Undoes the levels from the root downwards, the reverse of up, so the point is already in
        // the parent's space when this level's position is subtracted.
        Vec3 p = t.Parent() ? down(*t.Parent(), w) : w;
        Vec3 u = t.LocalRotation().Inverse() * (p - t.LocalPosition());
        // An axis with zero scale maps to 0 instead of dividing into infinity or NaN.
        auto div = [](float v, float s) { return s != 0 ? v / s : 0.0f; };
        return Vec3{div(u.x, t.LocalScale().x), div(u.y, t.LocalScale().y),
                    div(u.z, t.LocalScale().z)};
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The signs of the zeros matter: adding 0.0 to -0.0 gives 0.0, while adding -0.0 keeps -0.0,
    // so a position of zero cannot simply be skipped.
    const std::vector<Vec3> positions = {{0, 0, 0},     {-0.0f, 0, -0.0f}, {1.5f, 0.02f, -5},
                                         {0, -0.0f, 2}, {-3, 0, 0},        {0.25f, -0.0f, -0.0f}};
    // The second entry is still the identity rotation, only with negative zeros; the third really
    // turns and so needs the full product.
    const std::vector<Quat> turns = {Quat::Identity(), Quat{-0.0f, 0, -0.0f, 1},
                                     Quat::Euler(0, 30, 0)};
    // Some points cancel a position exactly, such as (-1.5, -0.02, 5) against (1.5, 0.02, -5).
    // Others are subnormal, infinite, NaN or close to the largest float, where adding alone and
    // the full product can part ways.
    const std::vector<Vec3> points = {{0, 0, 0},          {-0.0f, -0.0f, -0.0f}, {0, 0.02f, 0},
                                      {-1.5f, -0.02f, 5}, {3, -0.0f, 0},         {1e-40f, 0, -2},
                                      {-0.0f, 7, 0.0f},   {inf, 0, 1},           {nan, 1, -0.0f},
                                      {1e38f, 3e38f, -1}};
    engine::World world;
    SceneObject& top = world.Add(SceneObject::Create("top"));
    SceneObject& mid = top.AddChild(SceneObject::Create("mid"));
    SceneObject& leaf = mid.AddChild(SceneObject::Create("leaf"));
    engine::Transform& a = top.GetTransform();
    engine::Transform& b = mid.GetTransform();
    // Every pair of positions and turns for the two levels, and one case with a scale.
    const size_t cases = positions.size() * positions.size() * turns.size() * turns.size();
    // There are 6 * 6 * 3 * 3 = 324 combinations, and the extra pass at i == cases wraps to
    // combination 0 and adds the scale.
    for (size_t i = 0; i <= cases; ++i) {
        // k is read as mixed-radix digits: 47 gives position 5 for a, then 7 gives position 1 for
        // b, then 1 gives turn 1 for a and turn 0 for b.
        size_t k = i % cases;
        a.SetLocalPosition(positions[k % positions.size()]);
        k /= positions.size();
        b.SetLocalPosition(positions[k % positions.size()]);
        k /= positions.size();
        a.SetLocalRotation(turns[k % turns.size()]);
        b.SetLocalRotation(turns[k / turns.size()]);
        b.SetLocalScale(i == cases ? Vec3{1, 2, 1} : Vec3::One());
        for (const Vec3& v : points) {
            SCOPED_TRACE(testing::Message()
                         << "case " << i << ", point " << v.x << " " << v.y << " " << v.z);
            EXPECT_EQ(bits(b.TransformPoint(v)), bits(up(b, v)));
            EXPECT_EQ(bits(b.InverseTransformPoint(v)), bits(down(b, v)));
            leaf.GetTransform().SetPosition(v);
            EXPECT_EQ(bits(leaf.GetTransform().LocalPosition()), bits(down(b, v)));
            // The expected value is the point taken down and up again, not v itself, since
            // rounding on the way may not return exactly v.
            EXPECT_EQ(bits(leaf.GetTransform().Position()), bits(up(b, down(b, v))));
        }
    }
    // Every sign of the zeros of an unturned rotation against every sign of zero, and non-zero
    // values, in each coordinate of the point.
    const float values[] = {0.0f, -0.0f, 1.5f, -2.0f};
    // a is a root with its scale still at one, so up and down stop after this single level and
    // whatever the loop above left on b plays no part.
    a.SetLocalPosition(Vec3::Zero());
    for (int signs = 0; signs < 8; ++signs) {
        // Each of the three low bits of signs picks one zero's sign: 5 gives -0.0 for x and z and
        // 0.0 for y.
        auto zero = [&](int bit) { return (signs >> bit) & 1 ? -0.0f : 0.0f; };
        a.SetLocalRotation(Quat{zero(0), zero(1), zero(2), 1});
        for (float x : values) {
            for (float y : values) {
                for (float z : values) {
                    SCOPED_TRACE(testing::Message()
                                 << "signs " << signs << ", point " << x << " " << y << " " << z);
                    EXPECT_EQ(bits(a.InverseTransformPoint({x, y, z})), bits(down(a, {x, y, z})));
                    EXPECT_EQ(bits(a.TransformPoint({x, y, z})), bits(up(a, {x, y, z})));
                }
            }
        }
    }
}

}  // namespace
