#pragma once

#include <string>
#include <vector>

#include "platform/HttpClient.h"

namespace platform {

// An HTTP client for headless runs: a script decides how requests end, and every address asked
// for is recorded. Nothing is sent anywhere.
//
// The answer is decided when the request is sent: a status or a transport failure arrives at
// the next Update(), as a fast network's would; a time-out arrives once the request's time-out
// has passed in real time (the world clock's unscaled time), so a paused game still sees it.
class ScriptedHttpClient : public HttpClient {
public:
    // Script: how every later request ends until changed (default: status 200).
    void SetAnswer(HttpResponse answer) { m_answer = std::move(answer); }
    const HttpResponse& NextAnswer() const { return m_answer; }

    // What the host reads.
    const std::vector<std::string>& Requests() const { return m_requests; }
    void ClearRequests() { m_requests.clear(); }

protected:
    void Send(const RequestState& request) override;
    void Advance() override;

private:
    struct Due {
        RequestState request;
        HttpResponse response;
        double at = 0;  // unscaled world time
    };

    HttpResponse m_answer = HttpResponse::WithStatus(200);
    std::vector<std::string> m_requests;
    std::vector<Due> m_due;
};

}  // namespace platform
