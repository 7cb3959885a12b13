/*
 * Send fixes both the answer and its due time, so a later SetAnswer leaves queued requests alone;
 * Advance delivers what has come due.
 */
#include "platform/ScriptedHttpClient.h"

#include <algorithm>

#include "engine/World.h"

namespace platform {

namespace {
double Now() {
    engine::World* world = engine::World::TryCurrent();
    return world ? world->GetClock().UnscaledTime() : 0.0;
}
}  // namespace

void ScriptedHttpClient::Send(const RequestState& request) {
    m_requests.push_back(request->url);
    HttpResponse response = m_answer;
    double at = Now();
    if (response.outcome == HttpResponse::Outcome::Timeout) {
        // Sent at 5 with a time-out of 10, the request is answered at 15.
        at += request->timeoutSeconds;
        if (response.error.empty()) {
            response.error = "no answer within the time-out";
        }
    }
    m_due.push_back({request, std::move(response), at});
}

void ScriptedHttpClient::Advance() {
    const double now = Now();
    // In the order sent, so that two answers due together arrive as they were asked for.
    std::erase_if(m_due, [&](Due& d) {
        // Checked before the due time, so a cancelled request leaves the queue early and gets no
        // answer.
        if (d.request->cancelled.load()) {
            return true;
        }
        if (d.at > now) {
            return false;
        }
        Answer(d.request, std::move(d.response));
        return true;
    });
}

}  // namespace platform
