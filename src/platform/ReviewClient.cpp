#include "platform/ReviewClient.h"

#include "engine/PerWorld.h"

namespace platform {

namespace {

// The client in place before the host installs one: there is no store to review in, so
// every step fails at once (no answer is kept for a later Update).
class NoStore final : public ReviewClient {
public:
    void RequestReviewFlow(RequestDone done) override {
        if (done) {
            done(ReviewErrorCode::Unavailable, std::nullopt);
        }
    }
    void LaunchReviewFlow(const ReviewInfo&, LaunchDone done) override {
        if (done) {
            done(ReviewErrorCode::Unavailable);
        }
    }
};

// Per world: each world talks to the service its host installed there.
constinit engine::PerWorld<ReviewClient*> g_currentReviewClient{nullptr};

ReviewClient& FallbackReviewClient() {
    // Never destroyed, and it keeps no state: threads may share it.
    static NoStore& client = *new NoStore;
    return client;
}

}  // namespace

ReviewClient::~ReviewClient() {
    if (g_currentReviewClient == this) {
        g_currentReviewClient = nullptr;
    }
}

ReviewClient& ReviewClient::Current() {
    ReviewClient* installed = g_currentReviewClient.Get();
    return installed ? *installed : FallbackReviewClient();
}

void ReviewClient::SetCurrent(ReviewClient* client) {
    g_currentReviewClient = client;
}

}  // namespace platform
