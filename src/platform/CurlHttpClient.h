#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "platform/HttpClient.h"

namespace platform {

// The real HTTP client, on libcurl: one worker thread drives every transfer through curl's
// multi interface, so the main thread only queues requests and picks up answers.
//
// TLS certificates and host names are verified. Redirects are followed (a few, and only to http
// or https). Every request opens a fresh connection and looks its host name up afresh, so that
// an answer always says what the network does now, not what it did for the last request.
// Bodies are not kept: a request ends with its status.
class CurlHttpClient : public HttpClient {
public:
    static constexpr long MaxRedirects = 5;

    CurlHttpClient();
    // Stops the worker; transfers still running are dropped, their requests end Cancelled.
    ~CurlHttpClient() override;

    // False when curl could not be set up; every request then fails at transport.
    bool Ready() const { return m_multi != nullptr; }

protected:
    void Send(const RequestState& request) override;
    void OnCancelled() override;

private:
    void Run();

    void* m_multi = nullptr;  // CURLM*, kept out of this header
    std::thread m_worker;
    std::mutex m_mutex;
    std::vector<RequestState> m_incoming;  // guarded by m_mutex
    bool m_stop = false;                   // guarded by m_mutex
};

}  // namespace platform
