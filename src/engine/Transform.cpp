#include "engine/Transform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/Scene.h"
#include "engine/SceneObject.h"

namespace engine {

namespace {

// A float's bits (the web build's C++ library has no std::bit_cast).
uint32_t Bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

uint32_t Magnitude(float f) {
    return Bits(f) & 0x7fffffffu;
}

// All three, without a branch between them.
bool All(bool a, bool b, bool c) {
    return (static_cast<unsigned>(a) & static_cast<unsigned>(b) & static_cast<unsigned>(c)) != 0;
}

// The shortcuts below give exactly what the full rotation gives at a level that neither turns
// nor scales. There `q * v` adds only zero terms to each coordinate of v (for finite v): a
// non-zero coordinate comes out as it went in, and a zero one may come out with either sign.
// So the product can be skipped where no zero reaches the result with its sign intact. The
// tests look at the bits, without a branch per coordinate: they run on every level of a walk.
bool Finite(const Vec3& v) {
    constexpr uint32_t Infinity = 0x7f800000u;
    return All(Magnitude(v.x) < Infinity, Magnitude(v.y) < Infinity, Magnitude(v.z) < Infinity);
}

// Finite and not zero: the magnitude's bits lie between the smallest and largest finite ones.
bool FiniteNonZero(const Vec3& v) {
    constexpr uint32_t Span = 0x7f7fffffu;
    return All(Magnitude(v.x) - 1 < Span, Magnitude(v.y) - 1 < Span, Magnitude(v.z) - 1 < Span);
}

// Adding a position whose coordinates are not -0 gives the same sum whatever the sign of a
// zero coordinate it is added to (+0 either way).
bool NoNegativeZero(const Vec3& v) {
    constexpr uint32_t NegativeZero = 0x80000000u;
    return All(Bits(v.x) != NegativeZero, Bits(v.y) != NegativeZero, Bits(v.z) != NegativeZero);
}

// `q * v` for a finite v and a q with a zero vector part and w == 1, to the bit: v + t + c
// with t = 2 (q x v) and c = q x t, all of whose coordinates are zeros. A zero's sign follows
// from the signs of what made it: a product's is the two signs' exclusive or, a difference
// X - Y of zeros is -0 only for -0 - +0, a sum only for -0 + -0. So every non-zero coordinate
// of v comes out as it is, and a zero one is -0 only when it and both zeros added are.
Vec3 Unturned(const Quat& q, const Vec3& v) {
    auto sign = [](float f) { return Bits(f) >> 31; };
    const uint32_t ax = sign(q.x), ay = sign(q.y), az = sign(q.z);
    const uint32_t vx = sign(v.x), vy = sign(v.y), vz = sign(v.z);
    auto difference = [](uint32_t x, uint32_t y) { return x & (y ^ 1u); };
    const uint32_t tx = difference(ay ^ vz, az ^ vy);
    const uint32_t ty = difference(az ^ vx, ax ^ vz);
    const uint32_t tz = difference(ax ^ vy, ay ^ vx);
    const uint32_t cx = difference(ay ^ tz, az ^ ty);
    const uint32_t cy = difference(az ^ tx, ax ^ tz);
    const uint32_t cz = difference(ax ^ ty, ay ^ tx);
    auto coordinate = [](float f, uint32_t negative) {
        return f != 0 ? f : (negative ? -0.0f : 0.0f);
    };
    return {coordinate(v.x, vx & tx & cx), coordinate(v.y, vy & ty & cy),
            coordinate(v.z, vz & tz & cz)};
}

}  // namespace

void Transform::ForgetWorld() {
    m_worldKept = false;
    // A child keeps its pose only after this one kept its own, so none is kept unless marked.
    if (!m_childKept && !m_childWatched) {
        return;
    }
    m_childKept = false;
    m_childWatched = false;
    for (const auto& child : m_owner->Children()) {
        child->GetTransform().Moved();
    }
}

void Transform::WatchChanges() const {
    if (m_watched) {
        return;
    }
    m_watched = true;
    for (const Transform* p = Parent(); p && !p->m_childWatched; p = p->Parent()) {
        p->m_childWatched = true;
    }
}

void Transform::KeepWorld() const {
    if (m_worldKept) {
        return;
    }
    // The same arithmetic as walking the chain on every read, so kept and fresh poses agree
    // to the bit.
    if (const Transform* p = Parent()) {
        p->KeepWorld();
        p->m_childKept = true;
        m_worldPosition = p->TransformPoint(m_localPosition);
        m_worldRotation = p->m_worldRotation * m_localRotation;
    } else {
        m_worldPosition = m_localPosition;
        m_worldRotation = m_localRotation;
    }
    m_worldKept = true;
}

Vec3 Transform::Position() const {
    KeepWorld();
    return m_worldPosition;
}

void Transform::SetPosition(const Vec3& world) {
    const Transform* p = Parent();
    SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

Quat Transform::Rotation() const {
    KeepWorld();
    return m_worldRotation;
}

void Transform::SetRotation(const Quat& q) {
    const Transform* p = Parent();
    m_localRotation = (p ? p->Rotation().Inverse() * q : q).Normalized();
    NoteUnturned();
    Moved();
}

Vec3 Transform::LossyScale() const {
    if (!m_scaleKept) {
        const Transform* p = Parent();
        m_worldScale = p ? Vec3::Scale(p->LossyScale(), m_localScale) : m_localScale;
        m_scaleKept = true;
    }
    return m_worldScale;
}

void Transform::ForgetScale() {
    m_scaleKept = false;
    for (const auto& child : m_owner->Children()) {
        child->GetTransform().Rescaled();
    }
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
    Vec3 p = m_unturned && Finite(local) && NoNegativeZero(m_localPosition)
                 ? local + m_localPosition
                 : m_localRotation * Vec3::Scale(m_localScale, local) + m_localPosition;
    const Transform* parent = Parent();
    return parent ? parent->TransformPoint(p) : p;
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    const Transform* parent = Parent();
    Vec3 p = parent ? parent->InverseTransformPoint(world) : world;
    Vec3 offset = p - m_localPosition;
    if (m_unturned && FiniteNonZero(offset)) {
        return offset;  // divided by a scale of one: the same bits
    }
    if (m_unturned && Finite(offset)) {
        return Unturned(m_localRotation.Inverse(), offset);
    }
    Vec3 unrotated = m_localRotation.Inverse() * offset;
    auto safeDiv = [](float v, float s) { return s != 0 ? v / s : 0.0f; };
    return {safeDiv(unrotated.x, m_localScale.x), safeDiv(unrotated.y, m_localScale.y),
            safeDiv(unrotated.z, m_localScale.z)};
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& up) {
    Vec3 dir = worldPoint - Position();
    if (dir.SqrMagnitude() < 1e-12f) {
        return;
    }
    SetRotation(Quat::LookRotation(dir, up));
}

Transform* Transform::Parent() const {
    SceneObject* p = m_owner->Parent();
    return p ? &p->GetTransform() : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    SceneObject& self = *m_owner;
    if (parent == Parent()) {
        return;
    }
    if (parent && parent->IsChildOf(*this)) {
        return;  // would make a cycle
    }
    if (!parent && !self.GetScene()) {
        return;  // a template's child has nowhere to go but another parent
    }
    Vec3 worldPos = Position();
    Quat worldRot = Rotation();
    Vec3 worldScale = LossyScale();
    std::unique_ptr<SceneObject> owned = self.DetachFromOwner();
    if (!owned) {
        return;
    }
    SceneObject* raw = owned.get();
    if (parent) {
        parent->GetSceneObject().AddChild(std::move(owned));
    } else {
        Scene* scene = self.GetScene();
        scene->AddRoot(std::move(owned));
    }
    if (worldPositionStays) {
        raw->GetTransform().SetPosition(worldPos);
        raw->GetTransform().SetRotation(worldRot);
        Vec3 ps = parent ? parent->LossyScale() : Vec3::One();
        auto safeDiv = [](float v, float s) { return s != 0 ? v / s : v; };
        raw->GetTransform().SetLocalScale({safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                                           safeDiv(worldScale.z, ps.z)});
    }
}

int Transform::ChildCount() const {
    return static_cast<int>(m_owner->Children().size());
}

Transform& Transform::GetChild(int index) const {
    return m_owner->Children().at(static_cast<size_t>(index))->GetTransform();
}

Transform* Transform::Find(std::string_view path) const {
    const SceneObject* cur = m_owner;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        cur = cur->FindChild(part);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return cur ? &const_cast<SceneObject*>(cur)->GetTransform() : nullptr;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (Transform* p = t->Parent()) {
        t = p;
    }
    return *t;
}

int Transform::GetSiblingIndex() const {
    auto& list = m_owner->OwnerList();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == m_owner) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto& list = m_owner->OwnerList();
    if (list.size() < 2) {
        return;
    }
    int from = GetSiblingIndex();
    int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from == to) {
        return;
    }
    auto owned = std::move(list[static_cast<size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(owned));
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(static_cast<int>(m_owner->OwnerList().size()) - 1);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->Parent()) {
        if (t == &ancestor) {
            return true;
        }
    }
    return false;
}

}  // namespace engine
