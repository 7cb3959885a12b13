#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/HttpRequest.h"
#include "platform/HttpResponse.h"

namespace platform {

// GET requests that never block the frame. The host installs a client with SetCurrent; until it
// does, Current() is a built-in client that fails every request at transport.
//
// Requests run off the main thread; their answers wait until the host's service pump calls
// Update() on the main thread, once per frame, and reach their requests there, in the order
// they arrived. Every request has a time-out. Only http and https addresses are fetched; any
// other ends as a transport failure without being sent.
class HttpClient {
public:
    static constexpr double DefaultTimeoutSeconds = 5.0;

    HttpClient();
    // Uninstalls itself if it is the current client. Requests still waiting end as Cancelled.
    virtual ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    static HttpClient& Current();
    // nullptr restores the built-in client. The caller keeps ownership.
    static void SetCurrent(HttpClient* client);

    // Starts a GET of url and returns at once; a time-out of zero or less (or not a number)
    // is the default.
    HttpRequest Get(std::string url, double timeoutSeconds = DefaultTimeoutSeconds);

    // Main thread, once per frame: the answers that came in since the last call reach their
    // requests. Answers to cancelled requests are dropped.
    void Update();

    // Requests sent and not yet ended.
    size_t InFlight() const;

    // For hosts whose frames must not outrun the network (a script played with real requests):
    // Update first waits until every request sent has its answer, at most a request's time-out
    // and a second. So the answers arrive at the same frames as scripted ones would. The game's
    // own hosts never wait.
    void SetWaitForAnswers(bool wait) { m_waitForAnswers = wait; }

protected:
    using RequestState = std::shared_ptr<HttpRequest::State>;

    // Sends a request whose address was accepted; main thread. The implementation answers it
    // once with Answer (from any thread), unless it is cancelled first.
    virtual void Send(const RequestState& request) = 0;
    // Main thread, at the start of Update, before the answers are handed out.
    virtual void Advance() {}
    // Main thread: a request was cancelled; drop its transfer.
    virtual void OnCancelled() {}

    // Thread-safe: hands the answer out at the next Update.
    void Answer(RequestState request, HttpResponse response);

private:
    std::vector<RequestState> m_waiting;  // main thread
    bool m_waitForAnswers = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_answer;
    std::vector<std::pair<RequestState, HttpResponse>> m_answered;  // guarded by m_mutex
    // Lets a request's handle reach the client while it lives, and not after.
    std::shared_ptr<HttpClient*> m_self;
};

}  // namespace platform
