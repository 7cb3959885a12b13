#include "platform/TestReviewDialog.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace platform {

namespace {

constexpr engine::Color Backdrop{0.0f, 0.0f, 0.0f, 0.6f};
constexpr engine::Color CardColor{0.98f, 0.98f, 0.97f, 1.0f};
constexpr engine::Color Ink{0.12f, 0.12f, 0.14f, 1.0f};
constexpr engine::Color Quiet{0.4f, 0.4f, 0.44f, 1.0f};
constexpr engine::Color SubmitColor{0.16f, 0.5f, 0.86f, 1.0f};
constexpr engine::Color NotNowColor{0.88f, 0.88f, 0.9f, 1.0f};

engine::SceneObject& Child(engine::SceneObject& parent, const std::string& name) {
    return parent.AddChild(engine::SceneObject::Create(name));
}

void Place(engine::SceneObject& o, engine::Vec2 position, engine::Vec2 size) {
    auto& rect = o.AddComponent<engine::RectTransform>();
    rect.anchorMin = rect.anchorMax = {0.5f, 0.5f};
    rect.SetAnchoredPosition(position);
    rect.sizeDelta = size;
}

void Label(engine::SceneObject& parent, const char* name, std::string text, engine::Vec2 position,
           engine::Vec2 size, float fontSize, engine::Color color) {
    engine::SceneObject& o = Child(parent, name);
    Place(o, position, size);
    auto& label = o.AddComponent<engine::Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = color;
}

engine::Button& TextButton(engine::SceneObject& parent, const char* name, const char* caption,
                           engine::Vec2 position, engine::Color color, engine::Color ink) {
    engine::SceneObject& o = Child(parent, name);
    Place(o, position, {340, 120});
    o.AddComponent<engine::Image>().color = color;
    auto& button = o.AddComponent<engine::Button>();
    button.colors = engine::Button::Colors{};
    Label(o, "Label", caption, {0, 0}, {340, 120}, 44.0f, ink);
    return button;
}

}  // namespace

void TestReviewDialog::Build(engine::World& world) {
    auto root = engine::SceneObject::Create("TestReview");
    auto& canvas = root->AddComponent<engine::Canvas>();
    canvas.sortingOrder = SortingOrder;
    canvas.matchWidthOrHeight = 0.5f;
    root->AddComponent<engine::RectTransform>().SetStretch();

    engine::SceneObject& layer = Child(*root, "ReviewDialog");
    layer.AddComponent<engine::RectTransform>().SetStretch();
    layer.AddComponent<engine::Image>().color = Backdrop;  // takes every press
    engine::SceneObject& card = Child(layer, "ReviewCard");
    Place(card, {0, 0}, {880, 760});
    card.AddComponent<engine::Image>().color = CardColor;
    Label(card, "ReviewTitle", "Rate Toyfront", {0, 270}, {800, 110}, 64.0f, Ink);
    Label(card, "ReviewText", "Test store: nothing is sent.", {0, 170}, {800, 70}, 36.0f, Quiet);
    for (int i = 0; i < StarCount; ++i) {
        engine::SceneObject& star = Child(card, "ReviewStar_" + std::to_string(i + 1));
        Place(star, {(static_cast<float>(i) - 2.0f) * 150.0f, 20}, {130, 130});
        auto& image = star.AddComponent<engine::Image>();
        image.sprite = DarkStar;
        image.preserveAspect = true;
        m_starImages[static_cast<size_t>(i)] = &image;
        m_starButtons[static_cast<size_t>(i)] = &star.AddComponent<engine::Button>();
    }
    m_notNow = &TextButton(card, "ReviewNotNow", "Not now", {-190, -240}, NotNowColor, Ink);
    m_submit = &TextButton(card, "ReviewSubmit", "Submit", {190, -240}, SubmitColor,
                           engine::Color::White());
    layer.SetActive(false);

    m_layer = &layer;
    m_stars = 0;
    SetStars(0);
    engine::SceneObject& live = world.Add(std::move(root));
    world.DontDestroyOnLoad(live);
    m_root = &live;
}

void TestReviewDialog::Destroy(engine::World& world) {
    for (auto& star : m_starButtons) {
        if (engine::Button* b = star.Get()) {
            b->onClick.RemoveAllListeners();
        }
    }
    for (engine::Button* b : {m_submit.Get(), m_notNow.Get()}) {
        if (b) {
            b->onClick.RemoveAllListeners();
        }
    }
    if (engine::SceneObject* root = m_root.Get()) {
        world.Destroy(root);
    }
    m_root = nullptr;
}

void TestReviewDialog::Show(bool shown) {
    if (engine::SceneObject* layer = m_layer.Get(); layer && layer->ActiveSelf() != shown) {
        layer->SetActive(shown);
    }
}

bool TestReviewDialog::Shown() const {
    engine::SceneObject* layer = m_layer.Get();
    return layer && layer->ActiveSelf();
}

void TestReviewDialog::SetStars(int stars) {
    m_stars = stars;
    for (int i = 0; i < StarCount; ++i) {
        if (engine::Image* image = m_starImages[static_cast<size_t>(i)].Get()) {
            image->sprite = i < stars ? LitStar : DarkStar;
        }
    }
    if (engine::Button* submit = m_submit.Get()) {
        submit->interactable = stars > 0;
    }
}

}  // namespace platform
