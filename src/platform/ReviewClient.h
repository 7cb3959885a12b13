#pragma once

#include <functional>
#include <optional>

#include "platform/ReviewErrorCode.h"
#include "platform/ReviewInfo.h"

namespace platform {

// The store's in-app review flow: first ask for a review token, then launch the review dialog
// with it. Both steps answer later, on the main thread, from Update(); a flow that is not
// answered yet is simply waiting. Until the host installs one with SetCurrent, Current()
// fails every step at once with ReviewErrorCode::Unavailable.
class ReviewClient {
public:
    using RequestDone = std::function<void(ReviewErrorCode, std::optional<ReviewInfo>)>;
    using LaunchDone = std::function<void(ReviewErrorCode)>;

    ReviewClient() = default;
    // Uninstalls itself if it is the current client.
    virtual ~ReviewClient();
    ReviewClient(const ReviewClient&) = delete;
    ReviewClient& operator=(const ReviewClient&) = delete;

    static ReviewClient& Current();
    // nullptr restores the built-in client. The caller keeps ownership.
    static void SetCurrent(ReviewClient* client);

    // done gets NoError and a token, or an error and no token.
    virtual void RequestReviewFlow(RequestDone done) = 0;
    // Shows the review dialog; done gets NoError once the store is finished with it (the
    // store never says whether the player reviewed).
    virtual void LaunchReviewFlow(const ReviewInfo& info, LaunchDone done) = 0;

    // The host calls this once per frame on the main thread; answers arrive from here.
    virtual void Update() {}
};

}  // namespace platform
