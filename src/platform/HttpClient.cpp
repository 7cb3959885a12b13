/*
 * Carries each GET through two lists, from the call that starts it to the frame that ends it. Get
 * stores the shared state in m_waiting and passes it to Send; Answer, from any thread, queues the
 * response in m_answered; Update, on the main thread, moves it into the state and marks it done.
 * The mutex guards m_answered alone, since m_waiting and the done flags stay on the main thread.
 */
#include "platform/HttpClient.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/PerWorld.h"
#include "platform/AdService.h"

namespace platform {

namespace {

// The client in place before the host installs one: nothing is ever fetched.
class NullHttpClient final : public HttpClient {
protected:
    // The failure is only queued, so the request stays pending until Update runs on this same
    // client.
    void Send(const RequestState& request) override {
        Answer(request, HttpResponse::Failed(HttpResponse::Outcome::TransportFailure,
                                             "no HTTP client is installed"));
    }
};

// Per world: each world talks to the client its host installed there.
constinit engine::PerWorld<HttpClient*> g_currentHttpClient{nullptr};

HttpClient& FallbackHttpClient() {
    // Per thread: the fallback keeps the requests it answers, and threads share nothing.
    thread_local NullHttpClient client;
    return client;
}

}  // namespace

HttpClient::HttpClient() : m_self(std::make_shared<HttpClient*>(this)) {}

HttpClient::~HttpClient() {
    if (g_currentHttpClient == this) {
        g_currentHttpClient = nullptr;
    }
    // Expires the weak pointers held by the onCancel callbacks, so a handle that outlives the
    // client no longer calls into it.
    m_self.reset();
    for (const RequestState& r : m_waiting) {
        if (!r->done) {
            r->done = true;
            r->response =
                HttpResponse::Failed(HttpResponse::Outcome::Cancelled, "the HTTP client closed");
            r->onCancel = nullptr;
        }
    }
}

HttpClient& HttpClient::Current() {
    HttpClient* installed = g_currentHttpClient.Get();
    return installed ? *installed : FallbackHttpClient();
}

void HttpClient::SetCurrent(HttpClient* client) {
    g_currentHttpClient = client;
}

HttpRequest HttpClient::Get(std::string url, double timeoutSeconds) {
    // The negated comparison also catches NaN, for which "> 0" is false; isfinite catches
    // infinity.
    if (!(timeoutSeconds > 0) || !std::isfinite(timeoutSeconds)) {
        timeoutSeconds = DefaultTimeoutSeconds;
    }
    auto state = std::make_shared<HttpRequest::State>(std::move(url), timeoutSeconds);
    // Refused addresses are listed too: their failure is delivered by Update like any other
    // answer.
    m_waiting.push_back(state);
    if (!AdService::IsWebUrl(state->url)) {
        Answer(state, HttpResponse::Failed(HttpResponse::Outcome::TransportFailure,
                                           "only http and https addresses are fetched"));
        return HttpRequest(state);
    }
    state->onCancel = [self = std::weak_ptr<HttpClient*>(m_self)] {
        if (auto client = self.lock()) {
            (*client)->OnCancelled();
        }
    };
    Send(state);
    return HttpRequest(state);
}

void HttpClient::Answer(RequestState request, HttpResponse response) {
    {
        std::lock_guard lock(m_mutex);
        m_answered.emplace_back(std::move(request), std::move(response));
    }
    m_answer.notify_all();
}

void HttpClient::Update() {
    // Runs before the swap, so answers it queues are delivered in this call, and before the lock,
    // because Answer takes the same mutex.
    Advance();
    std::vector<std::pair<RequestState, HttpResponse>> answered;
    {
        std::unique_lock lock(m_mutex);
        if (m_waitForAnswers) {
            // With pending time-outs of 5 and 10 seconds the wait ends after 11 at the latest.
            // With nothing waiting the condition holds at once.
            double longest = 0;
            for (const RequestState& r : m_waiting) {
                longest = std::max(longest, r->done ? 0.0 : r->timeoutSeconds);
            }
            const auto limit =
                std::chrono::steady_clock::now() + std::chrono::duration<double>(longest + 1.0);
            m_answer.wait_until(lock, limit, [&] {
                return std::all_of(m_waiting.begin(), m_waiting.end(), [&](const RequestState& r) {
                    return r->done || std::any_of(m_answered.begin(), m_answered.end(),
                                                  [&](const auto& a) { return a.first == r; });
                });
            });
        }
        answered.swap(m_answered);
    }
    for (auto& [request, response] : answered) {
        // A request already done, such as a cancelled one, keeps the response it has.
        if (!request->done) {
            request->done = true;
            request->response = std::move(response);
            request->onCancel = nullptr;
        }
    }
    std::erase_if(m_waiting, [](const RequestState& r) { return r->done; });
}

// Cancelled requests stay in m_waiting until the next Update, so the size of the list would count
// too many.
size_t HttpClient::InFlight() const {
    return static_cast<size_t>(std::count_if(m_waiting.begin(), m_waiting.end(),
                                             [](const RequestState& r) { return !r->done; }));
}

}  // namespace platform
