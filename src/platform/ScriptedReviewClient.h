#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/ReviewClient.h"

namespace platform {

// A review flow for headless runs: a script decides how requests and launches end (each ok
// until told otherwise), and every step is recorded for the host to read. Answers arrive at
// the next Update(), as a store's come some frames after the call. Tokens are "review-1",
// "review-2", ...; each launches once, as the store's do.
class ScriptedReviewClient : public ReviewClient {
public:
    struct Launch {
        std::string token;
        ReviewErrorCode result = ReviewErrorCode::NoError;
        bool operator==(const Launch&) const = default;
    };

    // Script: how the coming requests and launches end.
    void SetRequestOutcome(ReviewErrorCode code) { m_requestOutcome = code; }
    void SetLaunchOutcome(ReviewErrorCode code) { m_launchOutcome = code; }

    void RequestReviewFlow(RequestDone done) override;
    void LaunchReviewFlow(const ReviewInfo& info, LaunchDone done) override;
    void Update() override;

    // What the host reads: every request's result, every launch with its token and result.
    const std::vector<ReviewErrorCode>& Requests() const { return m_requests; }
    const std::vector<Launch>& Launches() const { return m_launches; }
    // Calls made whose answer waits for the next Update().
    size_t Pending() const { return m_due.size(); }

private:
    ReviewErrorCode m_requestOutcome = ReviewErrorCode::NoError;
    ReviewErrorCode m_launchOutcome = ReviewErrorCode::NoError;
    int m_issued = 0;
    std::set<std::string> m_unused;
    std::vector<ReviewErrorCode> m_requests;
    std::vector<Launch> m_launches;
    std::vector<std::function<void()>> m_due;
};

}  // namespace platform
