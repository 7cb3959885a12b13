#include "ui/CharactersDisplay.h"

#include "engine/Random.h"
#include "engine/Transform.h"

namespace ui {

void CharactersDisplay::Show(int index, bool shown) {
    if (index < 0 || index >= static_cast<int>(displayCharacters.size())) {
        return;
    }
    if (engine::SceneObject* o = displayCharacters[static_cast<size_t>(index)].Get()) {
        o->SetActive(shown);
    }
}

void CharactersDisplay::OnEnable() {
    canDisplay = true;
    engine::Transform& t = GetTransform();
    int count = t.ChildCount();
    if (count == 0) {
        return;
    }
    displayCharacters.clear();
    for (int i = 0; i < count; ++i) {
        displayCharacters.emplace_back(&t.GetChild(i).GetSceneObject());
    }
    StartRoutine(ShowCharacter(engine::Random::Range(0, count), ShowSeconds));
}

void CharactersDisplay::OnDisable() {
    canDisplay = false;
    if (!displayCharacters.empty()) {
        Show(currentCharacter, false);
    }
}

engine::Routine CharactersDisplay::ShowCharacter(int index, float delay) {
    currentCharacter = index;
    Show(currentCharacter, true);
    co_await engine::Seconds(delay);
    Show(currentCharacter, false);
    if (canDisplay) {
        // The engine stops this routine with the object, so `this` outlives the wait.
        StartRoutine(ShowCharacter(
            engine::Random::Range(0, static_cast<int>(displayCharacters.size())), ShowSeconds));
    }
}

}  // namespace ui
