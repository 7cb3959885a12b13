/*
 * Checks how a catalogue entry chooses between its two unit variants. For the player's side the
 * choice follows a stored flag per character, for the enemy's side it is random, and an entry
 * without variants gives null and leaves a log entry. The fixture builds a world with the
 * evolution store; the tests write flags to that world's preferences and compare what GetObj
 * returns with the entry's own references.
 */
#include <gtest/gtest.h>

#include <memory>

#include "battle/CharacterEvolution.h"
#include "battle/ObjProperties.h"
#include "battle/Toys.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace battle {
namespace {

// A scene with the evolution store and one catalogue entry whose two variants are templates.
class CatalogueTest : public testing::Test {
protected:
    CatalogueTest() {
        // A fixed seed makes the coin toss test draw the same sequence on each run.
        engine::Random::Seed(77);
        auto store = engine::SceneObject::Create("CharacterEvolution");
        // Taken before the object is handed over. Moving the unique_ptr changes the owner, not the
        // object's address, so the pointer stays valid inside the world.
        evolution = &store->AddComponent<CharacterEvolution>();
        world.Add(std::move(store));
        toy.Toy_1 = MakeVariant("Stage1", 3);
        toy.Toy_2 = MakeVariant("Stage2", 3);
        toy.health = 270;
        toy.Damage = 51;
    }

    ObjProperties& MakeVariant(const char* name, int32_t id) {
        auto object = engine::SceneObject::Create(name);
        auto& record = object->AddComponent<ObjProperties>();
        record.UniquePlayerID = id;
        // The fixture keeps the ownership, so the returned reference stays valid for the whole
        // test.
        templates.push_back(std::move(object));
        return record;
    }

    engine::World world;
    CharacterEvolution* evolution = nullptr;
    std::vector<std::unique_ptr<engine::SceneObject>> templates;
    Toys toy;
};

TEST_F(CatalogueTest, RegistersTheFirstInstance) {
    EXPECT_EQ(CharacterEvolution::Instance.Get(), evolution);
    auto second = engine::SceneObject::Create("Second");
    second->AddComponent<CharacterEvolution>();
    world.Add(std::move(second));
    EXPECT_EQ(CharacterEvolution::Instance.Get(), evolution);
}

// A player's character is at stage 2 exactly when its evolution flag is present, whatever the
// flag's value; the flag of another character does not count.
TEST_F(CatalogueTest, PlayerStageFollowsTheEvolutionFlag) {
    struct Case {
        const char* key;  // flag written before asking, or null
        int32_t value;
        int32_t id;  // character asked about
        EvolutionStage stage;
        const char* variant;
    };
    // The rows share one world, so flags written by earlier rows are still set. The second row
    // writes the flag of 13 and asks about 3, which a lookup matching only part of the key would
    // get wrong.
    const Case cases[] = {
        {nullptr, 0, 5, EvolutionStage::Stage_1, "Stage1"},
        {"Player_13_Evolved", 1, 3, EvolutionStage::Stage_1, "Stage1"},
        {"Player_3_Evolved", 1, 3, EvolutionStage::Stage_2, "Stage2"},
        {"Player_14_Evolved", 0, 14, EvolutionStage::Stage_2, "Stage2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "no flag");
        if (c.key) {
            world.Prefs().SetInt(c.key, c.value);
        }
        EXPECT_EQ(CharacterEvolution::GetStage(false, c.id), c.stage);
        // Both variants get the id, so the result does not depend on which of them the id is read
        // from.
        toy.Toy_1->UniquePlayerID = c.id;
        toy.Toy_2->UniquePlayerID = c.id;
        ObjProperties* chosen = toy.GetObj(false);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->GetSceneObject().Name(), c.variant);
    }
}

TEST_F(CatalogueTest, SaveDataInPrefsEvolvesTheCharacter) {
    EXPECT_EQ(evolution->GetData(3), 0);
    evolution->SaveDataInPrefs(CharacterEvolution::EvolvedKey(3));
    EXPECT_EQ(world.Prefs().GetInt("Player_3_Evolved", 0), 1);
    EXPECT_EQ(evolution->GetData(3), 1);
    EXPECT_EQ(evolution->GetData(4), 0);
    // The entry's variants carry id 3 from the constructor, so the flag saved above decides this
    // choice.
    EXPECT_EQ(toy.GetObj(false), toy.Toy_2.Get());
}

// Enemy units toss a coin for each spawn, independently of the player's flags.
TEST_F(CatalogueTest, EnemyVariantIsACoinToss) {
    world.Prefs().SetInt("Player_3_Evolved", 1);
    const int Spawns = 4000;
    int second = 0;
    int changes = 0;
    const ObjProperties* previous = nullptr;
    for (int i = 0; i < Spawns; ++i) {
        const ObjProperties* chosen = toy.GetObj(true);
        ASSERT_TRUE(chosen == toy.Toy_1.Get() || chosen == toy.Toy_2.Get());
        second += chosen == toy.Toy_2.Get();
        // The first pass has no predecessor and counts no change. Strict alternation would bring
        // the ratio near 1 and a fixed choice would leave it at 0.
        changes += previous && chosen != previous;
        previous = chosen;
    }
    // The standard deviation of the share over 4000 fair draws is about 0.008, so 0.04 leaves room
    // for five of them.
    EXPECT_NEAR(second / double(Spawns), 0.5, 0.04);
    // Independent draws change variant about every other spawn.
    EXPECT_NEAR(changes / double(Spawns), 0.5, 0.04);
}

TEST_F(CatalogueTest, EntryWithoutTemplateLogsAndGivesNone) {
    engine::LogCapture log;
    Toys empty;
    EXPECT_EQ(empty.GetObj(false), nullptr);
    EXPECT_EQ(empty.GetObj(true), nullptr);
    EXPECT_FALSE(log.Entries().empty());
}

}  // namespace
}  // namespace battle
