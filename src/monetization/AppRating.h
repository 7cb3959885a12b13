#pragma once

#include <optional>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/RoutineHandle.h"
#include "engine/WorldRef.h"
#include "platform/ReviewClient.h"
#include "platform/ReviewInfo.h"
#include "platform/StoreListing.h"

namespace monetization {

// Drives the store's in-app review flow: asks for a review token early, launches the review
// dialog on demand, and opens the app's store page whenever the store's flow reports an
// error. One instance lives for the whole run; a second one destroys its own object.
class AppRating : public engine::Cloneable<AppRating> {
public:
    static inline engine::WorldRef<AppRating> instance;

    // The store page opened when the flow fails; from the data files.
    platform::StoreListing storeListing;

    // The review client, taken on first use and then reused while the host keeps it.
    platform::ReviewClient* _reviewManager = nullptr;
    // The token of the last successful request; a launch uses it up.
    std::optional<platform::ReviewInfo> _playReviewInfo;
    // The request started at setup or by Init(), so that a launch can stop it.
    engine::RoutineHandle _requestRoutine;

    // Starts a request without fallback.
    void Init();
    // Starts LaunchReview().
    void RateAndReview();
    // Requests a token; with force set, a failed request opens the store page.
    engine::Routine InitReview(bool force);
    // Shows the store's review dialog, fetching a token first if none is held.
    engine::Routine LaunchReview();

    // Opens the app's page in the store through the URL opener.
    static void OpenStoreListing(const platform::StoreListing& listing);

    void OnStart() override;

private:
    void EnsureClient();
};

}  // namespace monetization
