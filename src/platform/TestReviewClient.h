#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/ReviewClient.h"
#include "platform/TestReviewDialog.h"

namespace engine {
class World;
}

namespace platform {

// The desktop's review flow: a request gets a local token at the next Update(); a launch
// shows the local review dialog, and once the player submits or picks "Not now" the launch
// ends without error, as the store's does whatever the player chose. Nothing is sent.
//
// The dialog is built in the current world the first time a launch needs it; a new world
// (the old one gone) starts afresh, and the launches that waited on the old one are dropped.
class TestReviewClient : public ReviewClient {
public:
    ~TestReviewClient() override;

    void RequestReviewFlow(RequestDone done) override;
    void LaunchReviewFlow(const ReviewInfo& info, LaunchDone done) override;
    void Update() override;

    const TestReviewDialog& Dialog() const { return m_dialog; }
    // The stars of the last review submitted from the dialog; 0 before one.
    int SubmittedStars() const { return m_submittedStars; }

private:
    // The current world with the dialog built; null when there is no world with a scene.
    engine::World* Bind();
    void Close(bool submitted);

    TestReviewDialog m_dialog;
    engine::World* m_world = nullptr;
    int m_issued = 0;
    int m_submittedStars = 0;
    std::set<std::string> m_unused;
    std::vector<LaunchDone> m_waiting;
    // Run at the next Update().
    std::vector<std::function<void()>> m_due;
};

}  // namespace platform
