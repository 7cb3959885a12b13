#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "engine/Routine.h"
#include "platform/HttpResponse.h"

namespace platform {

// One GET in flight, owned by whoever started it. Dropping the handle cancels the request, so a
// routine that awaits it and is stopped (its component gone, its scene unloaded) leaves nothing
// behind: the answer, when it comes, reaches no one.
//
//     platform::HttpRequest request = platform::HttpClient::Current().Get(url, 5.0);
//     co_await request.Wait();
//     if (request.Response().IsSuccessStatus()) { ... }
class HttpRequest {
public:
    // Shared by the handle, the client and its worker thread.
    struct State {
        State(std::string address, double timeout)
            : url(std::move(address)), timeoutSeconds(timeout) {}

        const std::string url;
        const double timeoutSeconds;
        // Set on the main thread; a worker drops the transfer when it sees it.
        std::atomic<bool> cancelled{false};

        // Main thread only.
        bool done = false;
        HttpResponse response;
        // Lets the client drop the transfer at once; set by the client when it sends.
        std::function<void()> onCancel;
    };

    HttpRequest() = default;
    explicit HttpRequest(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    HttpRequest(HttpRequest&& other) noexcept = default;
    HttpRequest& operator=(HttpRequest&& other) noexcept;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    ~HttpRequest() { Cancel(); }

    // Sent and not yet ended.
    bool Pending() const { return m_state && !m_state->done; }
    // Ended: the response is there. An empty handle is never done.
    bool Done() const { return m_state && m_state->done; }
    // Valid once Done(); Cancelled before.
    const HttpResponse& Response() const;
    const std::string& Url() const;

    // Ends a pending request at once as Cancelled; its answer, if one comes, is dropped.
    void Cancel();

    // For `co_await request.Wait();` in a routine: resumes in the first frame in which the
    // request is done (an empty handle resumes at once).
    engine::Routine::Condition Wait() const;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace platform
