/*
 * The "IsRated" preference links both ends of the flow: OnSubmit sets it, and ShowFakeRatingPanel
 * reads it and leaves the panel closed from then on. In between, Rate stores the choice in
 * StarsCount and reveals Submit, whose click leads to OnSubmit.
 */
#include "monetization/FakeRating.h"

#include <string>

#include "engine/Log.h"
#include "engine/SetActive.h"
#include "engine/World.h"
#include "monetization/AppRating.h"
#include "platform/Analytics.h"

namespace monetization {

void FakeRating::OnCreate() {
    // The newest wins: an older panel from before goes.
    if (instance && instance.Get() != this) {
        engine::World::Current().Destroy(instance.Get());
    }
    instance = this;
}

void FakeRating::OnStart() {
    StarsCount = 0;
    if (engine::Button* submit = Submit.Get()) {
        submit->GetSceneObject().SetActive(false);
        // The listener keeps a Ref and checks it on each click, so it never calls through a bare
        // pointer to a panel that has gone.
        submit->onClick.AddListener([self = engine::Ref<FakeRating>(this)] {
            if (FakeRating* rating = self.Get()) {
                rating->OnSubmit();
            }
        });
    }
}

void FakeRating::ShowFakeRatingPanel() {
    // Any value but 0 means the panel has been used.
    const bool rated = engine::World::Current().Prefs().GetInt("IsRated", 0) != 0;
    engine::Log::Error(std::string("IsRated: ") + (rated ? "true" : "false"));
    if (!rated) {
        ++m_offers;
        engine::SetActive(Popup, true);
    }
}

void FakeRating::Rate(int count) {
    // Visits the whole row, so a lower second choice also clears stars: with five images, Rate(2)
    // after Rate(4) turns indexes 2 and 3 off.
    for (size_t i = 0; i < stars.size(); ++i) {
        engine::SetActive(stars[i], static_cast<int>(i) < count);
    }
    StarsCount = count;
    if (engine::Button* submit = Submit.Get()) {
        submit->GetSceneObject().SetActive(true);
    }
}

void FakeRating::OnSubmit() {
    engine::PrefStore& prefs = engine::World::Current().Prefs();
    prefs.SetInt("IsRated", 1);
    platform::Analytics::Current().CustomEvent(platform::AnalyticsType::Extras,
                                               {"Rate", std::to_string(StarsCount)});
    prefs.SetInt("Rating", StarsCount);
    engine::SetActive(Popup, false);
    // Three stars stop here and four go on; both have been stored and reported by now.
    if (prefs.GetInt("Rating", 0) < 4) {
        return;
    }
    engine::Log::Error("Rate Original");
    if (AppRating* review = AppRating::instance.Get()) {
        review->RateAndReview();
    } else {
        engine::Log::Warning("No review flow registered: opening the store page instead");
        AppRating::OpenStoreListing(storeListing);
    }
}

}  // namespace monetization
