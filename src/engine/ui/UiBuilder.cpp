/*
 * Assembles small UI subtrees from scene objects and components. The helpers build on each other:
 * a child is created under its parent, given a centred rect, then given its graphic and any
 * button. The returned references point into the tree, where the parent holds the new child.
 */
#include "engine/ui/UiBuilder.h"

#include <utility>

#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

SceneObject& UiBuilder::Child(SceneObject& parent, std::string name) {
    return parent.AddChild(SceneObject::Create(std::move(name)));
}

RectTransform& UiBuilder::Place(SceneObject& o, Vec2 position, Vec2 size) {
    auto& rect = o.AddComponent<RectTransform>();
    // Equal anchors span nothing, so sizeDelta alone sets the size and the rect does not follow
    // the parent's.
    rect.anchorMin = rect.anchorMax = {0.5f, 0.5f};
    // Works only once the component is on an object, since the position is written to that
    // object's Transform.
    rect.SetAnchoredPosition(position);
    rect.sizeDelta = size;
    return rect;
}

Text& UiBuilder::Label(SceneObject& parent, std::string name, std::string text, Vec2 position,
                       Vec2 size, float fontSize, Color color) {
    SceneObject& o = Child(parent, std::move(name));
    Place(o, position, size);
    auto& label = o.AddComponent<Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = color;
    return label;
}

Button& UiBuilder::TextButton(SceneObject& parent, std::string name, std::string caption,
                              Vec2 position, Vec2 size, float fontSize, Color color,
                              Color captionColor) {
    SceneObject& o = Child(parent, std::move(name));
    Place(o, position, size);
    // Gives the button object a graphic the pointer can hit; the caption's Text lets the pointer
    // through to it.
    o.AddComponent<Image>().color = color;
    auto& button = o.AddComponent<Button>();
    button.colors = Button::Colors{};
    // The caption gets a fixed rect of the same size, so resizing the button later does not resize
    // it.
    Label(o, "Label", std::move(caption), {0, 0}, size, fontSize, captionColor);
    return button;
}

SceneObject& UiBuilder::Card(SceneObject& parent, std::string name, Color backdrop,
                             std::string cardName, Vec2 cardSize, Color cardColor) {
    SceneObject& layer = Child(parent, std::move(name));
    layer.AddComponent<RectTransform>().SetStretch();
    layer.AddComponent<Image>().color = backdrop;  // a raycast target by default
    SceneObject& card = Child(layer, std::move(cardName));
    Place(card, {0, 0}, cardSize);
    // This image is a raycast target too and is drawn after the backdrop, so a press on the card
    // hits the card first.
    card.AddComponent<Image>().color = cardColor;
    return card;
}

}  // namespace engine
