/*
 * Performs HTTP GETs on a single worker thread. Send queues a request under the mutex and wakes
 * the worker; Run takes the queue, wraps each request in a Transfer, lets curl drive them together
 * and hands each result through Classify to Answer. Other threads influence a running transfer
 * only through the cancelled flags, the stop flag and curl_multi_wakeup, because curl handles must
 * not be used from two threads at once. The multi handle outlives the worker: the destructor joins
 * first and frees it afterwards.
 */
#include "platform/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "engine/Log.h"

namespace platform {

namespace {

using Outcome = HttpResponse::Outcome;

// One transfer on the worker thread.
struct Transfer {
    // Null once the transfer is finished; Run erases such entries at the end of its transfer step.
    CURL* easy = nullptr;
    std::shared_ptr<HttpRequest::State> request;
    // Curl writes here during the transfer, and CURLOPT_PRIVATE points at the whole struct, so a
    // Transfer must keep its address. Run therefore holds them by unique_ptr, which lets the
    // vector grow without moving them.
    char error[CURL_ERROR_SIZE] = {};
};

bool GlobalInit() {
    // The static local makes curl's global set-up run once per process, even with several clients;
    // later calls get the remembered result.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

size_t Discard(char*, size_t size, size_t count, void*) {
    // Curl takes any count other than the full size as a write error and ends the transfer.
    return size * count;
}

HttpResponse Classify(CURLcode code, CURL* easy, const char* detail) {
    std::string why = curl_easy_strerror(code);
    if (detail && *detail) {
        why += " (" + std::string(detail) + ")";
    }
    switch (code) {
        // This means only that the exchange completed: a 404 or 500 also comes back through
        // WithStatus, not as a failure.
        case CURLE_OK: {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            if (status <= 0) {
                return HttpResponse::Failed(Outcome::TransportFailure, "the answer had no status");
            }
            return HttpResponse::WithStatus(static_cast<int>(status));
        }
        case CURLE_OPERATION_TIMEDOUT:
            return HttpResponse::Failed(Outcome::Timeout, why);
        default:
            return HttpResponse::Failed(Outcome::TransportFailure, why);
    }
}

// False when curl refuses an option; `why` then says which problem it reported.
bool Configure(Transfer& t, std::string& why) {
    CURL* e = t.easy;
    // Curl reads a time-out of 0 as no limit, hence the floor: 2.5 s gives 2500 ms, while 0.0002 s
    // rounds to 0 and becomes 1.
    const long timeoutMs = std::max(1L, std::lround(t.request->timeoutSeconds * 1000.0));
    const CURLcode codes[] = {
        curl_easy_setopt(e, CURLOPT_URL, t.request->url.c_str()),
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L),
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"),
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"),
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L),
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, CurlHttpClient::MaxRedirects),
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs),
        // The worker thread must not be interrupted by the resolver's alarms.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L),
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L),
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L),
        curl_easy_setopt(e, CURLOPT_DNS_CACHE_TIMEOUT, 0L),
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L),
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L),
        curl_easy_setopt(e, CURLOPT_USERAGENT, "toyfront"),
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Discard),
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error),
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t),
    };
    for (CURLcode c : codes) {
        if (c != CURLE_OK) {
            why = curl_easy_strerror(c);
            return false;
        }
    }
    return true;
}

}  // namespace

CurlHttpClient::CurlHttpClient() {
    if (!GlobalInit()) {
        engine::Log::Error("HTTP: curl could not be initialised; requests will fail");
        return;
    }
    m_multi = curl_multi_init();
    if (!m_multi) {
        engine::Log::Error("HTTP: curl could not start; requests will fail");
        return;
    }
    m_worker = std::thread([this] { Run(); });
}

CurlHttpClient::~CurlHttpClient() {
    // No worker exists if the constructor returned early.
    if (m_worker.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
        m_worker.join();
    }
    if (m_multi) {
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    }
}

void CurlHttpClient::Send(const RequestState& request) {
    if (!m_multi) {
        Answer(request, HttpResponse::Failed(Outcome::TransportFailure, "curl is not available"));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_incoming.push_back(request);
    }
    // Called while the worker is not polling, the wakeup still makes its next poll return at once,
    // so the request is not left waiting.
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

void CurlHttpClient::OnCancelled() {
    if (m_multi) {
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
    }
}

void CurlHttpClient::Run() {
    CURLM* multi = static_cast<CURLM*>(m_multi);
    std::vector<std::unique_ptr<Transfer>> transfers;
    auto finish = [&](Transfer& t) {
        // Curl requires a handle to leave the multi before it is cleaned up.
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    };
    for (;;) {
        std::vector<RequestState> incoming;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop) {
                break;
            }
            // Swapping keeps the lock short: Send does not wait while transfers are set up.
            incoming.swap(m_incoming);
        }
        for (RequestState& request : incoming) {
            // Cancelled before it started: dropped without an Answer.
            if (request->cancelled.load()) {
                continue;
            }
            auto t = std::make_unique<Transfer>();
            t->request = std::move(request);
            t->easy = curl_easy_init();
            // This text stands if curl_easy_init or curl_multi_add_handle fails; Configure
            // replaces it when curl refuses an option.
            std::string why = "curl could not make a transfer";
            if (!t->easy || !Configure(*t, why) ||
                curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
                if (t->easy) {
                    curl_easy_cleanup(t->easy);
                }
                Answer(t->request, HttpResponse::Failed(Outcome::TransportFailure, why));
                continue;
            }
            transfers.push_back(std::move(t));
        }
        for (auto& t : transfers) {
            if (t->request->cancelled.load()) {
                finish(*t);
            }
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) {
                continue;
            }
            char* owner = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &owner);
            auto* t = reinterpret_cast<Transfer*>(owner);
            if (!t || !t->easy) {
                continue;
            }
            // Classify must come before finish, since it reads the status from the handle that
            // finish frees.
            Answer(t->request, Classify(msg->data.result, t->easy, t->error));
            finish(*t);
        }
        std::erase_if(transfers, [](const auto& t) { return t->easy == nullptr; });

        // Sleeps until a socket is ready, a time-out is due, or Send / a cancellation / the
        // destructor wakes it.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Reached on stop: the remaining transfers end without an Answer, and their handles are
    // released before the destructor cleans up the multi.
    for (auto& t : transfers) {
        if (t->easy) {
            finish(*t);
        }
    }
}

}  // namespace platform
