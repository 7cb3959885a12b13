/*
 * Plays a store's two-step review flow locally: a request hands out a one-time token, and a launch
 * spends it to open the dialog. No answer is given inside the call that asked for it; answers
 * gather in m_due and Update runs them. Launches that got the dialog wait in m_waiting until Close
 * moves them to m_due.
 */
#include "platform/TestReviewClient.h"

#include <utility>

#include "engine/Log.h"
#include "engine/World.h"

namespace platform {

TestReviewClient::~TestReviewClient() {
    // Destroying the dialog also unhooks its buttons, whose listeners capture this.
    if (m_dialog.Valid() && m_world) {
        m_dialog.Destroy(*m_world);
    }
}

engine::World* TestReviewClient::Bind() {
    engine::World* world = engine::World::TryCurrent();
    if (!world || !world->HasActiveScene()) {
        return nullptr;
    }
    if (m_dialog.Valid() && world == m_world) {
        return world;
    }
    if (m_dialog.Valid() && m_world) {
        m_dialog.Destroy(*m_world);
    }
    // Launches waiting on the old world's dialog belonged to its game; they end unanswered.
    m_waiting.clear();
    m_world = world;
    m_dialog.Build(*world);
    for (int i = 0; i < TestReviewDialog::StarCount; ++i) {
        // The index is captured by value, so each button keeps its own; the button at index 2
        // lights three stars.
        m_dialog.StarButton(i)->onClick.AddListener([this, i] { m_dialog.SetStars(i + 1); });
    }
    m_dialog.SubmitButton()->onClick.AddListener([this] { Close(true); });
    m_dialog.NotNowButton()->onClick.AddListener([this] { Close(false); });
    return world;
}

void TestReviewClient::RequestReviewFlow(RequestDone done) {
    // The counter goes up first, so the first token is "local-1" and none repeats within this
    // client.
    ReviewInfo info{"local-" + std::to_string(++m_issued)};
    m_unused.insert(info.token);
    m_due.push_back([done = std::move(done), info] {
        if (done) {
            done(ReviewErrorCode::NoError, info);
        }
    });
}

void TestReviewClient::LaunchReviewFlow(const ReviewInfo& info, LaunchDone done) {
    ReviewErrorCode refused = ReviewErrorCode::NoError;
    // Erasing both checks and spends the token, so an unknown or reused one gives InvalidRequest.
    // It is spent even if no scene is found next, and another try then needs a new request.
    if (m_unused.erase(info.token) == 0) {
        refused = ReviewErrorCode::InvalidRequest;
    } else if (!Bind()) {
        engine::Log::Warning("Review dialog not shown: no scene to show it in");
        refused = ReviewErrorCode::Unavailable;
    }
    if (refused != ReviewErrorCode::NoError) {
        m_due.push_back([done = std::move(done), refused] {
            if (done) {
                done(refused);
            }
        });
        return;
    }
    // A second launch while the dialog is up waits for the same dialog.
    m_waiting.push_back(std::move(done));
    // Stars are cleared only when the dialog opens, so a second launch doesn't wipe what the
    // player has already picked.
    if (!m_dialog.Shown()) {
        m_dialog.SetStars(0);
        m_dialog.Show(true);
    }
}

void TestReviewClient::Close(bool submitted) {
    if (!m_dialog.Shown()) {
        return;
    }
    // "Not now" leaves the stars of the last submitted review as they were.
    if (submitted) {
        m_submittedStars = m_dialog.Stars();
        engine::Log::Info("Test review: " + std::to_string(m_submittedStars) +
                          " stars (nothing is sent)");
    }
    m_dialog.Show(false);
    for (auto& done : m_waiting) {
        if (done) {
            m_due.push_back([done = std::move(done)] { done(ReviewErrorCode::NoError); });
        }
    }
    m_waiting.clear();
}

void TestReviewClient::Update() {
    // The dialog went with its world: the launches waiting on it end unanswered.
    if (!m_dialog.Valid()) {
        m_waiting.clear();
    }
    std::vector<std::function<void()>> due;
    // An answer often asks for the next step, which adds to m_due. Swapping first keeps that from
    // changing the list being walked, and the new entry runs at the next Update.
    due.swap(m_due);
    for (auto& answer : due) {
        answer();
    }
}

}  // namespace platform
