/*
 * Builds the overlay as one tree of hidden layers, then keeps Refs to the parts that change. The
 * Show methods only switch a layer on or off, while the Set methods write texts, bar and lock from
 * values the caller passes in. Nothing here measures time or attaches button handlers: the caller
 * drives the countdown and reaches the buttons through the getters. Build comes first, and Destroy
 * ends the tree's life.
 */
#include "platform/TestAdCanvas.h"

#include <cmath>
#include <memory>
#include <utility>

#include "engine/SetActive.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuilder.h"

namespace platform {

namespace {

// Partly transparent, so the game stays dimly visible around a card.
constexpr engine::Color Backdrop{0.0f, 0.0f, 0.0f, 0.75f};
constexpr engine::Color CardColor{0.96f, 0.96f, 0.94f, 1.0f};
constexpr engine::Color BannerColor{0.18f, 0.2f, 0.26f, 1.0f};
constexpr engine::Color AcceptColor{0.2f, 0.62f, 0.32f, 1.0f};
constexpr engine::Color LinkColor{0.85f, 0.88f, 0.95f, 1.0f};
constexpr engine::Color CloseColor{0.3f, 0.3f, 0.32f, 1.0f};
constexpr engine::Color BarBack{0.8f, 0.8f, 0.8f, 1.0f};
constexpr engine::Color BarFill{0.95f, 0.7f, 0.15f, 1.0f};

using Object = std::unique_ptr<engine::SceneObject>;
using UI = engine::UiBuilder;

constexpr float ButtonFont = 44.0f;

engine::Text& Label(engine::SceneObject& parent, const char* name, std::string text,
                    engine::Vec2 position, engine::Vec2 size, float fontSize) {
    return UI::Label(parent, name, std::move(text), position, size, fontSize, TestAdCanvas::Ink);
}

engine::Button& PlainButton(engine::SceneObject& parent, const char* name, const char* caption,
                            engine::Vec2 position, engine::Vec2 size, engine::Color color,
                            engine::Color captionColor) {
    return UI::TextButton(parent, name, caption, position, size, ButtonFont, color, captionColor);
}

// A full-screen layer whose backdrop takes every press, with a centred card on it; hidden.
engine::SceneObject& Layer(engine::SceneObject& root, const char* name, const char* cardName,
                           engine::Vec2 cardSize, engine::SceneObject*& card) {
    // UI::Card hands back the inner card; its parent is the full-screen layer, the object to
    // switch on and off. The card goes out through the parameter so that the caller can fill it.
    card = &UI::Card(root, name, Backdrop, cardName, cardSize, CardColor);
    engine::SceneObject& layer = *card->Parent();
    layer.SetActive(false);
    return layer;
}

}  // namespace

// The tree is put together outside the world and added once complete. Call Destroy before building
// again: a second Build only overwrites the Refs and leaves the earlier tree standing.
void TestAdCanvas::Build(engine::World& world, float bannerHeight) {
    Object root = engine::SceneObject::Create("TestAds");
    auto& canvas = root->AddComponent<engine::Canvas>();
    canvas.sortingOrder = SortingOrder;
    canvas.matchWidthOrHeight = 0.5f;
    root->AddComponent<engine::RectTransform>().SetStretch();

    // Drawn first, so a full-screen card covers it.
    engine::SceneObject& banner = UI::Child(*root, "TestBanner");
    {
        // Both anchors lie on the bottom edge and span its width, so sizeDelta adds no width, and
        // the bottom pivot makes bannerHeight extend upwards.
        auto& rect = banner.AddComponent<engine::RectTransform>();
        rect.anchorMin = {0.0f, 0.0f};
        rect.anchorMax = {1.0f, 0.0f};
        rect.pivot = {0.5f, 0.0f};
        rect.sizeDelta = {0.0f, bannerHeight};
        banner.AddComponent<engine::Image>().color = BannerColor;
        engine::Text& label = UI::Label(banner, "BannerLabel", "Test banner", {0, 0}, {0, 0}, 40.0f,
                                        engine::Color::White());
        // Replaces the zero size given above: the label fills the strip whatever its height.
        label.GetSceneObject().GetComponent<engine::RectTransform>()->SetStretch();
        banner.SetActive(false);
    }

    // Each Layer call points this at its new card, so a card's children must be added before the
    // next layer is made.
    engine::SceneObject* card = nullptr;
    engine::SceneObject& interstitial =
        Layer(*root, "TestInterstitial", "InterstitialCard", {900, 1400}, card);
    Label(*card, "AdTitle", "Test ad", {0, 250}, {800, 160}, 96.0f);
    // Starts empty; SetInterstitialCountdown writes the text.
    m_countdown = &Label(*card, "Countdown", "", {0, -100}, {800, 100}, 52.0f);
    // Measured from the centre of the 900 x 1400 card, the button reaches 370 + 60 = 430 of 450
    // across and 620 + 60 = 680 of 700 up, leaving a margin of 20 in the corner.
    m_interstitialClose = &PlainButton(*card, "CloseAd", "X", {370, 620}, {120, 120}, CloseColor,
                                       engine::Color::White());

    engine::SceneObject& rewarded = Layer(*root, "TestRewarded", "RewardedCard", {900, 1400}, card);
    Label(*card, "AdTitle", "Rewarded test ad", {0, 250}, {800, 160}, 80.0f);
    {
        engine::SceneObject& back = UI::Child(*card, "ProgressBack");
        UI::Place(back, {0, 0}, {700, 50});
        back.AddComponent<engine::Image>().color = BarBack;
        engine::SceneObject& fill = UI::Child(back, "Progress");
        fill.AddComponent<engine::RectTransform>().SetStretch();
        auto& bar = fill.AddComponent<engine::Image>();
        bar.color = BarFill;
        // A filled image shows only its fillAmount share, here growing from the left, so progress
        // needs no resizing.
        bar.type = engine::ImageType::Filled;
        bar.fillMethod = engine::FillMethod::Horizontal;
        bar.fillOrigin = engine::FillOrigin::Left;
        bar.fillAmount = 0.0f;
        m_progress = &bar;
    }
    m_rewardLabel = &Label(*card, "RewardLabel", "", {0, -120}, {800, 100}, 52.0f);
    m_rewardedClose = &PlainButton(*card, "CloseAd", "X", {370, 620}, {120, 120}, CloseColor,
                                   engine::Color::White());

    // Last, so nothing covers it.
    engine::SceneObject& prompt = Layer(*root, "PrivacyPrompt", "PromptCard", {920, 1000}, card);
    Label(*card, "PromptTitle", "Your privacy", {0, 360}, {820, 120}, 72.0f);
    Label(*card, "PromptText",
          "This game shows test ads and keeps your progress on this device. Please read our "
          "privacy policy and accept it to play.",
          {0, 120}, {820, 320}, 40.0f);
    m_policyLink = &PlainButton(*card, "PrivacyPolicyLink", "Privacy policy", {0, -150}, {560, 110},
                                LinkColor, Ink);
    m_accept = &PlainButton(*card, "AcceptPolicy", "Accept", {0, -340}, {560, 140}, AcceptColor,
                            engine::Color::White());

    m_banner = &banner;
    m_interstitial = &interstitial;
    m_rewarded = &rewarded;
    m_prompt = &prompt;
    // Ownership passes to the world here, so the steps after it use the returned reference and not
    // root.
    engine::SceneObject& live = world.Add(std::move(root));
    world.DontDestroyOnLoad(live);
    m_root = &live;
}

// The buttons outlive this call until the frame ends, so their handlers go first; otherwise a
// press in that time could still reach the host. Parts that are already gone are skipped, which
// lets this run after the world has dropped the tree.
void TestAdCanvas::Destroy(engine::World& world) {
    for (const engine::Ref<engine::Button>* b :
         {&m_accept, &m_policyLink, &m_interstitialClose, &m_rewardedClose}) {
        if (engine::Button* button = b->Get()) {
            button->onClick.RemoveAllListeners();
        }
    }
    if (engine::SceneObject* root = m_root.Get()) {
        world.Destroy(root);
    }
    // Makes Valid() false at once, without waiting for the end of the frame. The other Refs are
    // not reset here.
    m_root = nullptr;
}

void TestAdCanvas::ShowPrompt(bool shown) {
    engine::SetActive(m_prompt, shown);
}

bool TestAdCanvas::PromptShown() const {
    engine::SceneObject* prompt = m_prompt.Get();
    // A missing prompt counts as not shown, so this can be asked before Build.
    return prompt && prompt->ActiveSelf();
}

void TestAdCanvas::ShowBanner(bool shown) {
    engine::SetActive(m_banner, shown);
}

bool TestAdCanvas::BannerShown() const {
    engine::SceneObject* banner = m_banner.Get();
    return banner && banner->ActiveSelf();
}

// Leaves the countdown and the close button as they were last set, so a caller showing the card
// again must also call SetInterstitialCountdown.
void TestAdCanvas::ShowInterstitial(bool shown) {
    engine::SetActive(m_interstitial, shown);
}

// Text and lock come from the same number and change together: at 2.1 the label reads "Close in 3"
// and the button is locked, at 0 the label is empty and the button works.
void TestAdCanvas::SetInterstitialCountdown(double secondsLeft) {
    if (engine::Text* label = m_countdown.Get()) {
        label->text = CountdownText(secondsLeft);
    }
    if (engine::Button* close = m_interstitialClose.Get()) {
        close->interactable = secondsLeft <= 0;
    }
}

void TestAdCanvas::ShowRewarded(bool shown) {
    engine::SetActive(m_rewarded, shown);
}

// The bar follows progress and the label follows secondsLeft, with no check that they agree, and
// progress is not clamped. The close button is not touched, so it is not locked here as the
// interstitial's is.
void TestAdCanvas::SetRewardedProgress(float progress, double secondsLeft) {
    if (engine::Image* bar = m_progress.Get()) {
        bar->fillAmount = progress;
    }
    if (engine::Text* label = m_rewardLabel.Get()) {
        label->text = RewardText(secondsLeft);
    }
}

std::string TestAdCanvas::CountdownText(double secondsLeft) {
    if (secondsLeft <= 0) {
        return "";
    }
    // Rounded up so the count never reads 0 while the button is still locked: 0.2 seconds left
    // gives 1.
    return "Close in " + std::to_string(static_cast<int>(std::ceil(secondsLeft)));
}

std::string TestAdCanvas::RewardText(double secondsLeft) {
    if (secondsLeft <= 0) {
        return "Reward earned";
    }
    // Rounded up as well, so 4.3 reads "Reward in 5 s" and the last fraction of a second still
    // reads 1.
    return "Reward in " + std::to_string(static_cast<int>(std::ceil(secondsLeft))) + " s";
}

}  // namespace platform
