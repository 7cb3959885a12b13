#include "platform/ScriptedReviewClient.h"

#include <utility>

namespace platform {

void ScriptedReviewClient::RequestReviewFlow(RequestDone done) {
    const ReviewErrorCode code = m_requestOutcome;
    m_requests.push_back(code);
    std::optional<ReviewInfo> info;
    if (code == ReviewErrorCode::NoError) {
        info = ReviewInfo{"review-" + std::to_string(++m_issued)};
        m_unused.insert(info->token);
    }
    m_due.push_back([done = std::move(done), code, info] {
        if (done) {
            done(code, info);
        }
    });
}

void ScriptedReviewClient::LaunchReviewFlow(const ReviewInfo& info, LaunchDone done) {
    // A token the store never gave, or one used already, is refused whatever the script says.
    ReviewErrorCode code =
        m_unused.erase(info.token) > 0 ? m_launchOutcome : ReviewErrorCode::InvalidRequest;
    m_launches.push_back({info.token, code});
    m_due.push_back([done = std::move(done), code] {
        if (done) {
            done(code);
        }
    });
}

void ScriptedReviewClient::Update() {
    // Swapped out first: an answer may start the next step, which answers a frame later.
    std::vector<std::function<void()>> due;
    due.swap(m_due);
    for (auto& answer : due) {
        answer();
    }
}

}  // namespace platform
