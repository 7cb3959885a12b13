#include "monetization/AppRating.h"

#include <memory>

#include "engine/Log.h"
#include "engine/World.h"
#include "platform/UrlOpener.h"

namespace monetization {

namespace {
// An answer of the store, shared with its callback: a routine stopped while it waits leaves
// the callback writing here instead of into the routine's freed frame. The wait holds only a
// plain pointer into it: with GCC 12 a shared_ptr captured by a lambda temporary inside the
// co_await expression came out released once too often.
struct Answer {
    bool done = false;
    platform::ReviewErrorCode error = platform::ReviewErrorCode::NoError;
    std::optional<platform::ReviewInfo> info;
};
}  // namespace

void AppRating::OnStart() {
    if (instance && instance.Get() != this) {
        engine::World::Current().Destroy(&GetSceneObject());
        return;
    }
    instance = this;
    engine::World::Current().DontDestroyOnLoad(GetSceneObject());
    Init();
}

void AppRating::Init() {
    _requestRoutine = StartRoutine(InitReview(false));
}

void AppRating::RateAndReview() {
    StartRoutine(LaunchReview());
}

void AppRating::EnsureClient() {
    // Taken once and reused; a host that installed another client since (a new run in the
    // same process) has retired the old one, so the one in place is taken instead.
    platform::ReviewClient* installed = &platform::ReviewClient::Current();
    if (_reviewManager != installed) {
        _reviewManager = installed;
    }
}

engine::Routine AppRating::InitReview(bool force) {
    EnsureClient();
    auto answer = std::make_shared<Answer>();
    _reviewManager->RequestReviewFlow(
        [answer](platform::ReviewErrorCode error, std::optional<platform::ReviewInfo> info) {
            answer->error = error;
            answer->info = std::move(info);
            answer->done = true;
        });
    co_await engine::Until([done = &answer->done] { return *done; });
    if (answer->error == platform::ReviewErrorCode::NoError && answer->info) {
        engine::Log::Info("Review Initialized");
        _playReviewInfo = answer->info;
    } else if (force) {
        OpenStoreListing(storeListing);
    }
}

engine::Routine AppRating::LaunchReview() {
    if (!_playReviewInfo) {
        if (!_requestRoutine.IsNull()) {
            StopRoutine(_requestRoutine);
            _requestRoutine = {};
        }
        co_await InitReview(true);
        if (!_playReviewInfo) {
            co_return;
        }
    }
    EnsureClient();
    engine::Log::Info("Launching Review");
    auto answer = std::make_shared<Answer>();
    _reviewManager->LaunchReviewFlow(*_playReviewInfo, [answer](platform::ReviewErrorCode error) {
        answer->error = error;
        answer->done = true;
    });
    co_await engine::Until([done = &answer->done] { return *done; });
    _playReviewInfo.reset();
    if (answer->error != platform::ReviewErrorCode::NoError) {
        OpenStoreListing(storeListing);
    }
}

void AppRating::OpenStoreListing(const platform::StoreListing& listing) {
    platform::UrlOpener::Current().Open(listing.Address());
}

}  // namespace monetization
