/*
 * Implements the handle's side of the state shared with the client; an empty handle is accepted
 * throughout.
 */
#include "platform/HttpRequest.h"

#include <utility>

namespace platform {

namespace {
const HttpResponse& NotDone() {
    static const HttpResponse response =
        HttpResponse::Failed(HttpResponse::Outcome::Cancelled, "no answer yet");
    return response;
}
}  // namespace

HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
    if (this != &other) {
        Cancel();
        m_state = std::move(other.m_state);
    }
    return *this;
}

const HttpResponse& HttpRequest::Response() const {
    return Done() ? m_state->response : NotDone();
}

const std::string& HttpRequest::Url() const {
    static const std::string none;
    return m_state ? m_state->url : none;
}

void HttpRequest::Cancel() {
    if (!Pending()) {
        return;
    }
    // Marked done before the callback runs, so the client already sees this request as ended.
    m_state->done = true;
    m_state->response = HttpResponse::Failed(HttpResponse::Outcome::Cancelled, "cancelled");
    m_state->cancelled.store(true);
    if (m_state->onCancel) {
        // Emptied before the call, so the callback runs at most once.
        std::exchange(m_state->onCancel, nullptr)();
    }
}

engine::Routine::Condition HttpRequest::Wait() const {
    // Captures the state, not the handle, so the condition stays valid if the handle is moved or
    // destroyed.
    return engine::Until([state = m_state] { return !state || state->done; });
}

}  // namespace platform
