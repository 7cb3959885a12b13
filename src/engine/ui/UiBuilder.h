#pragma once

#include <string>

#include "engine/Color.h"
#include "engine/Vec2.h"

namespace engine {

class Button;
class RectTransform;
class SceneObject;
class Text;

// Builds small UI trees in code, for the few overlays that no data file describes. Elements
// are placed from their parent's centre, in canvas units.
class UiBuilder {
public:
    // A new, empty child of `parent`.
    static SceneObject& Child(SceneObject& parent, std::string name);
    // Gives `o` a rect of `size` whose centre sits `position` away from its parent's centre.
    static RectTransform& Place(SceneObject& o, Vec2 position, Vec2 size);
    // A child showing `text`.
    static Text& Label(SceneObject& parent, std::string name, std::string text, Vec2 position,
                       Vec2 size, float fontSize, Color color);
    // A child with a plain image of `color` and an untinted button, its caption in a child
    // "Label" that fills it.
    static Button& TextButton(SceneObject& parent, std::string name, std::string caption,
                              Vec2 position, Vec2 size, float fontSize, Color color,
                              Color captionColor);
    // A child filling `parent` whose backdrop takes every press, holding a centred card;
    // returns the card (the backdrop is its parent).
    static SceneObject& Card(SceneObject& parent, std::string name, Color backdrop,
                             std::string cardName, Vec2 cardSize, Color cardColor);
};

}  // namespace engine
