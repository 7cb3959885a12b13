#pragma once

#include <memory>
#include <utility>

#include "../battle/GridFixture.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"
#include "flow/GameManager.h"
#include "ui/Tutorial_Control.h"
#include "ui/UI_CoinTextPrefeb.h"
#include "ui/UI_CoinsText.h"

namespace flowtest {

// The battlefield of GridFixture with the level flow on top, wired as the gameplay scene wires
// it: the four screens, the tutorial, the coin texts that follow the battle's hits, and a
// level flow that resets the army for its level and follows the battle to the result screen.
class LevelFlowFixture : public battletest::GridFixture {
public:
    explicit LevelFlowFixture(battletest::FixtureOptions options = {})
        : GridFixture(WithoutReset(options)) {
        auto texts = engine::SceneObject::Create("UI_CoinsText");
        // The hidden text template the gameplay scene gives it, so hits show their texts.
        engine::SceneObject& templ = texts->AddChild(engine::SceneObject::Create("CoinText"));
        auto& prefeb = templ.AddComponent<ui::UI_CoinTextPrefeb>();
        prefeb.CollectedCash = &templ.AddChild(engine::SceneObject::Create("CollectedCash"))
                                    .AddComponent<engine::Text>();
        templ.SetActive(false);
        coins = &texts->AddComponent<ui::UI_CoinsText>();
        coins->Prefeb = &prefeb;
        world.Add(std::move(texts));

        auto screens = engine::SceneObject::Create("Screens");
        auto screen = [&screens](const char* name, bool active) {
            auto s = engine::SceneObject::Create(name);
            s->SetActive(active);
            return &screens->AddChild(std::move(s));
        };
        engine::SceneObject* mainMenu = screen("MainMenuScreen", true);
        gamePlayScreen = screen("GamePlayScreen", false);
        levelCompleteScreen = screen("LevelCompleteScreen", false);
        failScreen = screen("FailScreen", false);
        tutorial = &screens->AddComponent<ui::Tutorial_Control>();
        world.Add(std::move(screens));

        auto object = engine::SceneObject::Create("GameManager");
        auto& gm = object->AddComponent<flow::GameManager>();
        gm.Levels = {options.level};
        gm.player = controller;
        gm.tutorial = tutorial;
        gm.MainMenuScreen = mainMenu;
        gm.GamePlayScreen = gamePlayScreen;
        gm.LevelCompleteScreen = levelCompleteScreen;
        gm.FailScreen = failScreen;
        flow = &gm;
        // Creation runs the level reset, which builds the enemy army.
        world.Add(std::move(object));
    }

    flow::GameManager* flow = nullptr;
    ui::Tutorial_Control* tutorial = nullptr;
    ui::UI_CoinsText* coins = nullptr;
    engine::SceneObject* gamePlayScreen = nullptr;
    engine::SceneObject* levelCompleteScreen = nullptr;
    engine::SceneObject* failScreen = nullptr;

private:
    // The level flow's reset builds the army here.
    static battletest::FixtureOptions WithoutReset(battletest::FixtureOptions options) {
        options.resetArmy = false;
        return options;
    }
};

}  // namespace flowtest
