/*
 * Builds and drives the review card as a tree of UI objects that is kept alive between uses. Build
 * assembles the tree hidden and hands it to the world; afterwards Show only switches the layer on
 * and off, and SetStars keeps the images, the count and the Submit button in step. The owner
 * attaches the click listeners after Build, and Destroy removes them. The tree is held through
 * Refs, which are checked before use because the world owns the objects.
 */
#include "platform/TestReviewDialog.h"

#include <memory>
#include <string>

#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuilder.h"
#include "platform/TestAdCanvas.h"

namespace platform {

namespace {

// Lighter than the test ads' backdrop and card: a dialog over the game, not a full-screen ad.
constexpr engine::Color DialogBackdrop{0.0f, 0.0f, 0.0f, 0.6f};
constexpr engine::Color DialogCardColor{0.98f, 0.98f, 0.97f, 1.0f};
constexpr engine::Color DialogQuiet{0.4f, 0.4f, 0.44f, 1.0f};
constexpr engine::Color DialogSubmitColor{0.16f, 0.5f, 0.86f, 1.0f};
constexpr engine::Color DialogNotNowColor{0.88f, 0.88f, 0.9f, 1.0f};
constexpr engine::Vec2 DialogButtonSize{340, 120};
constexpr float DialogButtonFont = 44.0f;

using UI = engine::UiBuilder;

}  // namespace

void TestReviewDialog::Build(engine::World& world) {
    auto root = engine::SceneObject::Create("TestReview");
    auto& canvas = root->AddComponent<engine::Canvas>();
    canvas.sortingOrder = SortingOrder;
    canvas.matchWidthOrHeight = 0.5f;
    root->AddComponent<engine::RectTransform>().SetStretch();

    engine::SceneObject& card =
        UI::Card(*root, "ReviewDialog", DialogBackdrop, "ReviewCard", {880, 760}, DialogCardColor);
    // The card's parent is what Show switches, so the card disappears with it while the canvas
    // root stays active.
    engine::SceneObject& layer = *card.Parent();
    UI::Label(card, "ReviewTitle", "Rate Toyfront", {0, 270}, {800, 110}, 64.0f, TestAdCanvas::Ink);
    UI::Label(card, "ReviewText", "Test store: nothing is sent.", {0, 170}, {800, 70}, 36.0f,
              DialogQuiet);
    for (int i = 0; i < StarCount; ++i) {
        engine::SceneObject& star = UI::Child(card, "ReviewStar_" + std::to_string(i + 1));
        // Centres the row on the middle star: x runs -300, -150, 0, 150, 300, and stars 130 wide
        // leave gaps of 20.
        UI::Place(star, {(static_cast<float>(i) - 2.0f) * 150.0f, 20}, {130, 130});
        auto& image = star.AddComponent<engine::Image>();
        image.sprite = DarkStar;
        image.preserveAspect = true;
        m_starImages[static_cast<size_t>(i)] = &image;
        m_starButtons[static_cast<size_t>(i)] = &star.AddComponent<engine::Button>();
    }
    // At 340 wide and centred on -190 and 190, the two buttons stand 40 apart.
    m_notNow = &UI::TextButton(card, "ReviewNotNow", "Not now", {-190, -240}, DialogButtonSize,
                               DialogButtonFont, DialogNotNowColor, TestAdCanvas::Ink);
    m_submit = &UI::TextButton(card, "ReviewSubmit", "Submit", {190, -240}, DialogButtonSize,
                               DialogButtonFont, DialogSubmitColor, engine::Color::White());
    // Hidden before the tree joins the world, so the dialog doesn't appear until Show is called.
    layer.SetActive(false);

    m_layer = &layer;
    m_stars = 0;
    // Puts the images and the Submit button in their starting state: all stars dark, nothing to
    // submit.
    SetStars(0);
    // The world takes ownership of the tree here; from now on only the returned reference and the
    // Refs reach it.
    engine::SceneObject& live = world.Add(std::move(root));
    world.DontDestroyOnLoad(live);
    m_root = &live;
}

// The objects live on until the frame ends, so the listeners go first; otherwise a late press
// could still call into the owner that attached them.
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
    // Cleared at once so that Valid turns false now and not at the end of the frame, which lets
    // the owner build a new tree straight away.
    m_root = nullptr;
}

void TestReviewDialog::Show(bool shown) {
    // Does nothing if the layer is gone or already in the wanted state.
    if (engine::SceneObject* layer = m_layer.Get(); layer && layer->ActiveSelf() != shown) {
        layer->SetActive(shown);
    }
}

// False before Build and after the layer is gone, so callers need no separate check.
bool TestReviewDialog::Shown() const {
    engine::SceneObject* layer = m_layer.Get();
    return layer && layer->ActiveSelf();
}

void TestReviewDialog::SetStars(int stars) {
    m_stars = stars;
    for (int i = 0; i < StarCount; ++i) {
        if (engine::Image* image = m_starImages[static_cast<size_t>(i)].Get()) {
            // With 3 stars, indexes 0 to 2 are lit and 3 and 4 are dark.
            image->sprite = i < stars ? LitStar : DarkStar;
        }
    }
    if (engine::Button* submit = m_submit.Get()) {
        submit->interactable = stars > 0;
    }
}

}  // namespace platform
