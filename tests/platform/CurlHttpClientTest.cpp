#include "platform/CurlHttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LocalHttpServer.h"

namespace {

using platform::CurlHttpClient;
using platform::HttpRequest;
using platform::HttpResponse;
using platformtest::LocalHttpServer;
using Outcome = HttpResponse::Outcome;
using Clock = std::chrono::steady_clock;

// Pumps the client as a host's frames would until `done` holds or `seconds` pass.
template <class Predicate>
bool PumpUntil(platform::HttpClient& client, Predicate done, double seconds = 10) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        client.Update();
    }
    return true;
}

int OpenFileDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

struct CurlHttpClientTest : ::testing::Test {
    LocalHttpServer server;
    CurlHttpClient client;

    void SetUp() override {
        ASSERT_TRUE(server.Running());
        ASSERT_TRUE(client.Ready());
    }

    // Until the server has answered the first request, and a while for the worker to read the
    // answer; the client is not pumped, so nothing reaches the request.
    void WaitForAnswerWithoutPumping() {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (server.Requests() == 0 && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    HttpResponse Fetch(const std::string& url, double timeout = 5) {
        HttpRequest r = client.Get(url, timeout);
        EXPECT_TRUE(PumpUntil(client, [&] { return r.Done(); })) << url;
        return r.Response();
    }
};

TEST_F(CurlHttpClientTest, EveryWayARequestEndsIsToldApart) {
    struct Case {
        std::string url;
        Outcome outcome;
        int status;
        double timeout = 5;
    };
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(LocalHttpServer::RefusingPort()) + "/";
    const std::string tls = "https://127.0.0.1:" + std::to_string(server.Port()) + "/ok";
    const Case cases[] = {
        {server.Url("/ok"), Outcome::Status, 200},
        {server.Url("/missing"), Outcome::Status, 404},
        {server.Url("/redirect"), Outcome::Status, 200},
        {server.Url("/close"), Outcome::TransportFailure, 0},
        {server.Url("/hang"), Outcome::Timeout, 0, 0.3},
        {refused, Outcome::TransportFailure, 0},
        {tls, Outcome::TransportFailure, 0},
        // Redirects stay on http and https.
        {server.Url("/redirect-ftp"), Outcome::TransportFailure, 0},
        // Reserved: never resolves.
        {"http://probe.invalid/", Outcome::TransportFailure, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HttpResponse r = Fetch(c.url, c.timeout);
        EXPECT_EQ(r.outcome, c.outcome) << r.Describe();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.outcome != Outcome::Status, !r.error.empty());
    }
}

TEST_F(CurlHttpClientTest, AddressesThatAreNotHttpAreNeverSent) {
    const std::string port = std::to_string(server.Port());
    const std::vector<std::string> urls = {"ftp://127.0.0.1:" + port + "/", "file:///etc/passwd",
                                           "127.0.0.1/ok", "", "http://127.0.0.1:" + port + "/o k"};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        HttpResponse r = Fetch(url);
        EXPECT_EQ(r.outcome, Outcome::TransportFailure);
    }
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(CurlHttpClientTest, AnswersArriveOnlyAtUpdate) {
    HttpRequest r = client.Get(server.Url("/ok"));
    WaitForAnswerWithoutPumping();
    EXPECT_TRUE(r.Pending());
    EXPECT_EQ(client.InFlight(), 1u);
    ASSERT_TRUE(PumpUntil(client, [&] { return r.Done(); }));
    EXPECT_EQ(r.Response().status, 200);
    EXPECT_EQ(client.InFlight(), 0u);
}

// A cancelled request ends at once, and the client hangs up on the server.
TEST_F(CurlHttpClientTest, CancellingEndsTheRequestAndDropsTheConnection) {
    for (bool dropHandle : {false, true}) {
        SCOPED_TRACE(dropHandle ? "handle dropped" : "Cancel()");
        const int gone = server.ClientsGone();
        {
            HttpRequest r = client.Get(server.Url("/hang"), 30);
            ASSERT_TRUE(PumpUntil(client, [&] { return server.Hanging() == 1; }));
            if (!dropHandle) {
                r.Cancel();
                EXPECT_TRUE(r.Done());
                EXPECT_EQ(r.Response().outcome, Outcome::Cancelled);
            }
        }
        EXPECT_TRUE(PumpUntil(
            client, [&] { return server.ClientsGone() == gone + 1; }, 5));
        EXPECT_EQ(client.InFlight(), 0u);
    }
}

TEST_F(CurlHttpClientTest, AnAnswerWaitingForUpdateIsDroppedWhenTheRequestIsCancelled) {
    HttpRequest r = client.Get(server.Url("/ok"));
    WaitForAnswerWithoutPumping();
    r.Cancel();
    client.Update();
    EXPECT_EQ(r.Response().outcome, Outcome::Cancelled);
}

TEST(CurlHttpClient, ClosingTheClientEndsWhatItStillRuns) {
    LocalHttpServer server;
    auto client = std::make_unique<CurlHttpClient>();
    HttpRequest r = client->Get(server.Url("/hang"), 30);
    ASSERT_TRUE(PumpUntil(*client, [&] { return server.Hanging() == 1; }));
    client.reset();
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(r.Response().outcome, Outcome::Cancelled);
    r.Cancel();  // the client is gone: nothing to reach
}

// Many requests, a batch at a time as a busy game would send them: every one is answered,
// and afterwards the process holds no more descriptors than before (the sanitizer build
// checks the memory).
TEST_F(CurlHttpClientTest, AThousandRequestsLeaveNothingOpen) {
    // One request first, so curl's lazily made resources exist before the count.
    ASSERT_EQ(Fetch(server.Url("/ok")).status, 200);
    const int before = OpenFileDescriptors();
    int answered = 0;
    for (int batch = 0; batch < 20; ++batch) {
        std::vector<HttpRequest> requests;
        for (int i = 0; i < 50; ++i) {
            requests.push_back(client.Get(server.Url(i % 5 == 0 ? "/missing" : "/ok")));
        }
        ASSERT_TRUE(PumpUntil(client, [&] {
            for (const auto& r : requests) {
                if (!r.Done()) {
                    return false;
                }
            }
            return true;
        }));
        for (const auto& r : requests) {
            answered += r.Response().outcome == Outcome::Status;
        }
    }
    EXPECT_EQ(answered, 1000);
    EXPECT_EQ(client.InFlight(), 0u);
    // The server's thread closes its side of the last connections in its own time.
    EXPECT_TRUE(PumpUntil(
        client, [&] { return OpenFileDescriptors() <= before; }, 5))
        << OpenFileDescriptors() << " open, " << before << " before";
}

}  // namespace
