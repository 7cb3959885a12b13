#pragma once

#include <cstdint>
#include <string_view>

#include "engine/Object.h"
#include "engine/Quat.h"
#include "engine/Vec3.h"

namespace engine {

class SceneObject;

// Position, rotation and scale of a scene object relative to its parent, and the hierarchy:
// the parent and the children in sibling order (the object's own tree is held by SceneObject;
// this is its spatial view).
class Transform : public Object {
public:
    explicit Transform(SceneObject& owner) : m_owner(&owner) {}
    Transform(const Transform&) = delete;

    SceneObject& GetSceneObject() const { return *m_owner; }

    const Vec3& LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(const Vec3& p) {
        m_localPosition = p;
        Moved();
    }
    const Quat& LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quat& q) {
        m_localRotation = q.Normalized();
        NoteUnturned();
        Moved();
    }
    const Vec3& LocalScale() const { return m_localScale; }
    void SetLocalScale(const Vec3& s) {
        m_localScale = s;
        NoteUnturned();
        Rescaled();
        Moved();
    }
    Vec3 LocalEulerAngles() const { return m_localRotation.EulerAngles(); }
    void SetLocalEulerAngles(const Vec3& deg) { SetLocalRotation(Quat::Euler(deg)); }

    Vec3 Position() const;
    void SetPosition(const Vec3& p);
    Quat Rotation() const;
    void SetRotation(const Quat& q);
    Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(const Vec3& deg) { SetRotation(Quat::Euler(deg)); }
    // Product of the scales up the hierarchy (exact for unrotated, uniform parents).
    Vec3 LossyScale() const;

    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }

    // Turns the forward axis toward a world point.
    void LookAt(const Vec3& worldPoint, const Vec3& up = Vec3::Up());
    void LookAt(const Transform& target, const Vec3& up = Vec3::Up()) {
        LookAt(target.Position(), up);
    }
    void Translate(const Vec3& worldDelta) { SetPosition(Position() + worldDelta); }
    // Rotates by Euler angles about the local axes.
    void Rotate(const Vec3& eulerDeg) { SetLocalRotation(m_localRotation * Quat::Euler(eulerDeg)); }

    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return Rotation() * local; }

    // Hierarchy.
    Transform* Parent() const;
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const;
    Transform& GetChild(int index) const;
    Transform* Find(std::string_view path) const;
    Transform& Root();
    int GetSiblingIndex() const;
    // Moves this object to a position among its siblings (0 is first drawn); clamped to the
    // list, the others shift.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform& ancestor) const;

    // Changes whenever the world pose or lossy scale may have changed (this object or one above
    // it moved, turned, rescaled or changed parent). Reading it asks for the signal: from then
    // on, a move above this object walks down to it, whatever the kept poses.
    uint32_t ChangeCount() const {
        WatchChanges();
        return m_changes;
    }

private:
    friend class SceneObject;
    friend class Scene;

    // The world pose is read far more often than it changes, so it is kept until this
    // object or one above it moves or changes parent. A kept pose implies a kept parent pose,
    // so forgetting can stop at a subtree that has nothing kept.
    void Moved() {
        ++m_changes;
        m_watched = false;
        if (m_worldKept || m_childWatched) {
            ForgetWorld();
        }
    }
    void ForgetWorld();
    void KeepWorld() const;
    // Whether this level neither turns nor scales: mapping a point through it then adds or
    // subtracts its position, and the full product would give the same bits (see the .cpp).
    void NoteUnturned() {
        m_unturned = m_localRotation.x == 0 && m_localRotation.y == 0 && m_localRotation.z == 0 &&
                     m_localRotation.w == 1 && m_localScale == Vec3::One();
    }
    // A watched descendant implies a watched chain up to the root, so marking stops at the
    // first ancestor already marked.
    void WatchChanges() const;
    // The lossy scale is kept the same way, apart: moving or turning leaves it alone.
    void Rescaled() {
        if (m_scaleKept) {
            ForgetScale();
        }
    }
    void ForgetScale();
    // A new parent (or none): both the pose and the scale come from a new chain.
    void Reattached() {
        Rescaled();
        Moved();
    }

    // In the order a walk up the chain reads them: the owner (for the parent), the local pose,
    // then the kept world values behind their flags.
    SceneObject* m_owner;
    Vec3 m_localPosition;
    Quat m_localRotation;
    Vec3 m_localScale = Vec3::One();
    mutable bool m_worldKept = false;
    mutable bool m_scaleKept = false;
    // Whether a child kept its pose since this one last forgot its own: a move walks the
    // children only then, so moving a unit whose parts nobody reads touches none of them.
    mutable bool m_childKept = false;
    // Whether a descendant read its change count since this one last moved: the same walk as
    // for kept poses, kept apart because readers of the count need not keep a pose.
    mutable bool m_childWatched = false;
    mutable bool m_watched = false;  // the chain above is marked: reading again walks nothing
    bool m_unturned = true;          // see NoteUnturned
    uint32_t m_changes = 0;
    mutable Vec3 m_worldPosition;
    mutable Quat m_worldRotation;
    mutable Vec3 m_worldScale;
};

}  // namespace engine
