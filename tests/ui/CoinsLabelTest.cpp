/*
 * Checks that a coin label writes the saved balance in short form as soon as it is built, rewrites
 * it when GameData or Wallet changes the amount, even while hidden, and drops its wallet listener
 * once destroyed. The fixture stores the balance before it makes the label, since the first test
 * reads the text before anything changes.
 */
#include <gtest/gtest.h>

#include "core/GameData.h"
#include "core/Wallet.h"
#include "engine/HeadlessHost.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/ui/Text.h"
#include "ui/CoinsLabel.h"

namespace {

using engine::SceneObject;

// A balance label in a world whose save holds 15 000 coins.
struct CoinsLabelTest : ::testing::Test {
    engine::World world;
    engine::HeadlessHost host{world};
    SceneObject* object = nullptr;
    engine::Text* text = nullptr;

    CoinsLabelTest() {
        world.Prefs().SetInt("Coins", 15000);
        auto o = SceneObject::Create("coinsText");
        text = &o->AddComponent<engine::Text>();
        o->AddComponent<ui::CoinsLabel>().label = text;
        object = &world.Add(std::move(o));
    }
};

TEST_F(CoinsLabelTest, ShowsTheBalanceAndFollowsEveryChangeShownOrNot) {
    EXPECT_EQ(text->text, "15K") << "written when the label is made";
    core::GameData::SetCoins(15500);
    EXPECT_EQ(text->text, "15.5K");
    // 15500 - 15000 leaves 500, which is under a thousand and so carries no suffix.
    core::Wallet::Current().Add(-15000);
    EXPECT_EQ(text->text, "500");
    object->SetActive(false);
    core::GameData::SetCoins(2000000);
    EXPECT_EQ(text->text, "2M") << "a hidden label is right when it shows again";
    object->SetActive(true);
    EXPECT_EQ(text->text, "2M");
}

TEST_F(CoinsLabelTest, AGoneLabelStopsListening) {
    core::Wallet& wallet = core::Wallet::Current();
    // One listener first, so the zero below shows that it was the label's.
    ASSERT_EQ(wallet.changed.ListenerCount(), 1u);
    world.Destroy(object);
    host.StepFrame();
    EXPECT_EQ(wallet.changed.ListenerCount(), 0u);
    core::GameData::SetCoins(1);  // nothing left to write to
    EXPECT_EQ(core::GameData::Coins(), 1);
}

}  // namespace
