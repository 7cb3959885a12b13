#include "platform/ReviewClient.h"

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

ReviewClient* g_current = nullptr;

ReviewClient& Fallback() {
    static NoStore client;
    return client;
}

}  // namespace

ReviewClient::~ReviewClient() {
    if (g_current == this) {
        g_current = nullptr;
    }
}

ReviewClient& ReviewClient::Current() {
    return g_current ? *g_current : Fallback();
}

void ReviewClient::SetCurrent(ReviewClient* client) {
    g_current = client;
}

}  // namespace platform
