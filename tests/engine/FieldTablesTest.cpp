#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "battle/ArmyBuilder.h"
#include "battle/ArmyShop.h"
#include "battle/BattleReferee.h"
#include "battle/GridBox.h"
#include "battle/GridController.h"
#include "battle/GridDragger.h"
#include "battle/MeleeAttacker.h"
#include "battle/ObjProperties.h"
#include "battle/PlayerController.h"
#include "battle/ProjectileAttacker.h"
#include "engine/Camera.h"
#include "engine/CameraShake.h"
#include "engine/Fields.h"
#include "engine/MeshRenderer.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody.h"
#include "monetization/CrossProm.h"
#include "monetization/FakeRating.h"
#include "monetization/ShowAd_InGame.h"
#include "services/ParticleManager.h"
#include "ui/SettingsPanel.h"
#include "ui/UI_NewUnlock.h"
#include "ui/UI_UpgradePanel.h"

using engine::Ref;
using engine::SceneObject;

namespace {

// Whether a field's type can hold a reference: a Ref, a list or array of them, or a record
// whose own table has one.
template <class T>
struct HoldsRefs : std::false_type {};
template <class T>
struct HoldsRefs<Ref<T>> : std::true_type {};
template <class T>
struct HoldsRefs<std::vector<T>> : HoldsRefs<T> {};
template <class T, size_t N>
struct HoldsRefs<std::array<T, N>> : HoldsRefs<T> {};
template <class Table>
struct TableHoldsRefs;
template <class... F>
struct TableHoldsRefs<std::tuple<F...>>
    : std::bool_constant<(HoldsRefs<typename F::Type>::value || ...)> {};
template <class T>
requires engine::Described<T>
struct HoldsRefs<T> : TableHoldsRefs<decltype(T::Fields())> {
};

// Points every reference a table reaches at a new object of the right kind under `root`:
// two entries in every list, every slot of an array, every record's own references.
struct Filler {
    SceneObject& root;
    int filled = 0;

    template <class T>
    T* Target() {
        SceneObject& child = root.AddChild(SceneObject::Create("target" + std::to_string(filled)));
        if constexpr (std::is_same_v<T, SceneObject>) {
            return &child;
        } else if constexpr (std::is_same_v<T, engine::Transform>) {
            return &child.GetTransform();
        } else if constexpr (std::is_same_v<T, battle::UnlockPresenter>) {
            return &child.AddComponent<ui::UI_NewUnlock>();
        } else {
            return &child.template AddComponent<T>();
        }
    }

    template <class T>
    void Fill(Ref<T>& ref) {
        ref = Target<T>();
        ++filled;
    }
    template <class T>
    void Fill(std::vector<T>& items) {
        if constexpr (HoldsRefs<T>::value) {
            items.resize(2);
            for (auto& item : items) {
                Fill(item);
            }
        }
    }
    template <class T, size_t N>
    void Fill(std::array<T, N>& items) {
        for (auto& item : items) {
            Fill(item);
        }
    }
    template <engine::Described T>
    void Fill(T& record) {
        engine::ForEachField(record, *this);
    }
    template <class T>
    void Fill(T&) {}

    template <class F, class T>
    void operator()(const F&, T& value) {
        Fill(value);
    }
};

SceneObject* RootOf(const engine::Object* target) {
    SceneObject* object = nullptr;
    if (const auto* o = dynamic_cast<const SceneObject*>(target)) {
        object = const_cast<SceneObject*>(o);
    } else if (const auto* t = dynamic_cast<const engine::Transform*>(target)) {
        object = &t->GetSceneObject();
    } else if (const auto* c = dynamic_cast<const engine::Component*>(target)) {
        object = c->Owner();
    }
    while (object && object->Parent()) {
        object = object->Parent();
    }
    return object;
}

// Reads every reference the table reaches and tells in which tree its target lives.
struct Checker {
    const SceneObject* expectedRoot;
    int checked = 0;
    int elsewhere = 0;

    template <class T>
    void Check(Ref<T>& ref) {
        ++checked;
        if (!ref || RootOf(ref.GetObject()) != expectedRoot) {
            ++elsewhere;
        }
    }
    template <class T>
    void Check(std::vector<T>& items) {
        for (auto& item : items) {
            Check(item);
        }
    }
    template <class T, size_t N>
    void Check(std::array<T, N>& items) {
        for (auto& item : items) {
            Check(item);
        }
    }
    template <engine::Described T>
    void Check(T& record) {
        engine::ForEachField(record, *this);
    }
    template <class T>
    void Check(T&) {}

    template <class F, class T>
    void operator()(const F&, T& value) {
        Check(value);
    }
};

// Counts the references a component's VisitRefs reaches, leaving them as they are.
class CountingVisitor : public engine::RefVisitor {
public:
    int visits = 0;
    engine::Object* Map(engine::Object* target) override {
        ++visits;
        return target;
    }
};

// Builds a template whose component C has every reference of its tables (its own and those of
// `Tables`, the classes it derives from) pointing inside the template, instantiates it, and
// checks through the same tables that every reference of the copy points into the copy and
// every reference of the template still into the template. VisitRefs must reach each of them
// exactly once.
template <class C, class... Tables>
void CheckCopyPointsIntoItself(engine::World& world, SceneObject& inactiveParent) {
    auto tmpl = SceneObject::Create("template");
    auto& original = tmpl->AddComponent<C>();
    Filler filler{*tmpl};
    (engine::ForEachField(static_cast<Tables&>(original), filler), ...);
    engine::ForEachField(original, filler);
    ASSERT_GT(filler.filled, 0);

    CountingVisitor counter;
    original.VisitRefs(counter);
    EXPECT_EQ(counter.visits, filler.filled) << "every reference is visited once";

    // Under an inactive parent the copy gets no hooks: only the references are under test.
    SceneObject& copy = world.Instantiate(*tmpl, &inactiveParent.GetTransform());
    auto* cloned = copy.GetComponent<C>();
    ASSERT_NE(cloned, nullptr);

    auto check = [](auto& component, const SceneObject* root) {
        Checker checker{root};
        (engine::ForEachField(static_cast<Tables&>(component), checker), ...);
        engine::ForEachField(component, checker);
        return checker;
    };
    const Checker inCopy = check(*cloned, &inactiveParent);
    EXPECT_EQ(inCopy.checked, filler.filled);
    EXPECT_EQ(inCopy.elsewhere, 0) << "references of the copy that do not point into the copy";
    const Checker inTemplate = check(original, tmpl.get());
    EXPECT_EQ(inTemplate.checked, filler.filled);
    EXPECT_EQ(inTemplate.elsewhere, 0) << "the template keeps pointing into itself";
}

TEST(FieldTables, ACopyOfAGameComponentPointsOnlyIntoItself) {
    engine::World world;
    SceneObject& parent = world.Add(SceneObject::Create("copies"));
    parent.SetActive(false);

    {
        SCOPED_TRACE("ObjProperties");
        CheckCopyPointsIntoItself<battle::ObjProperties>(world, parent);
    }
    {
        SCOPED_TRACE("GridBox");
        CheckCopyPointsIntoItself<battle::GridBox>(world, parent);
    }
    {
        SCOPED_TRACE("GridDragger");
        CheckCopyPointsIntoItself<battle::GridDragger>(world, parent);
    }
    {
        SCOPED_TRACE("PlayerController");
        CheckCopyPointsIntoItself<battle::PlayerController>(world, parent);
    }
    {
        SCOPED_TRACE("ArmyShop");
        CheckCopyPointsIntoItself<battle::ArmyShop>(world, parent);
    }
    {
        SCOPED_TRACE("MeleeAttacker");
        CheckCopyPointsIntoItself<battle::MeleeAttacker, battle::Player, battle::Attacker>(world,
                                                                                           parent);
    }
    {
        SCOPED_TRACE("ProjectileAttacker");
        CheckCopyPointsIntoItself<battle::ProjectileAttacker, battle::Player, battle::Attacker>(
            world, parent);
    }
    {
        SCOPED_TRACE("UI_NewUnlock");
        CheckCopyPointsIntoItself<ui::UI_NewUnlock>(world, parent);
    }
    {
        SCOPED_TRACE("UI_UpgradePanel");
        CheckCopyPointsIntoItself<ui::UI_UpgradePanel>(world, parent);
    }
    {
        SCOPED_TRACE("SettingsPanel");
        CheckCopyPointsIntoItself<ui::SettingsPanel>(world, parent);
    }
    {
        SCOPED_TRACE("ParticleManager");
        CheckCopyPointsIntoItself<services::ParticleManager>(world, parent);
    }
    {
        SCOPED_TRACE("FakeRating");
        CheckCopyPointsIntoItself<monetization::FakeRating>(world, parent);
    }
    {
        SCOPED_TRACE("CrossProm");
        CheckCopyPointsIntoItself<monetization::CrossProm>(world, parent);
    }
    {
        SCOPED_TRACE("ShowAd_InGame");
        CheckCopyPointsIntoItself<monetization::ShowAd_InGame>(world, parent);
    }
}

// A unit family with no fields of its own: it inherits Player's table, which Player's own
// Cloneable visits.
class Silent : public engine::Cloneable<Silent, battle::Player> {};

TEST(FieldTables, ATableOnlyInheritedIsVisitedOnceByTheBase) {
    engine::World world;
    auto tmpl = SceneObject::Create("unit");
    SceneObject& body = tmpl->AddChild(SceneObject::Create("body"));
    auto& unit = tmpl->AddComponent<Silent>();
    unit.anim = &body.AddComponent<engine::Animator>();

    CountingVisitor counter;
    unit.VisitRefs(counter);
    EXPECT_EQ(counter.visits, 1);

    SceneObject& copy = world.Instantiate(*tmpl);
    EXPECT_EQ(copy.GetComponent<Silent>()->anim.Get(),
              copy.FindChild("body")->GetComponent<engine::Animator>());
}

}  // namespace
