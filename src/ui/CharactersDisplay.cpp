/*
 * Builds a list of the children allowed to appear and cycles through it with a routine that starts
 * its own successor. OnEnable filters the children and starts the cycle, and OnDisable clears
 * canDisplay and hides the current picture. The owned IDs must be set before enabling, since the
 * filter runs only then.
 */
#include "ui/CharactersDisplay.h"

#include <algorithm>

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

bool CharactersDisplay::Shows(int index) const {
    if (characterIDs.empty()) {
        return true;
    }
    // Once IDs are given, a child beyond the end of characterIDs is hidden too.
    return index >= 0 && index < static_cast<int>(characterIDs.size()) &&
           std::find(ownedIDs.begin(), ownedIDs.end(), characterIDs[static_cast<size_t>(index)]) !=
               ownedIDs.end();
}

void CharactersDisplay::OnEnable() {
    canDisplay = true;
    engine::Transform& t = GetTransform();
    displayCharacters.clear();
    for (int i = 0; i < t.ChildCount(); ++i) {
        engine::SceneObject& child = t.GetChild(i).GetSceneObject();
        if (Shows(i)) {
            // Positions here can differ from child order: if child 1 of three is left out, entry 1
            // is child 2. Show and ShowCharacter index this list.
            displayCharacters.emplace_back(&child);
        } else {
            child.SetActive(false);
        }
    }
    int count = static_cast<int>(displayCharacters.size());
    if (count == 0) {
        return;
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
    // The next draw covers the whole list, so the same picture can come up twice in a row.
    if (canDisplay) {
        // The engine stops this routine with the object, so `this` outlives the wait.
        StartRoutine(ShowCharacter(
            engine::Random::Range(0, static_cast<int>(displayCharacters.size())), ShowSeconds));
    }
}

}  // namespace ui
