#include <benchmark/benchmark.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../tests/platform/LocalHttpServer.h"
#include "app/ServicePump.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "monetization/AdBlockerDetector.h"
#include "platform/CurlHttpClient.h"
#include "platform/ScriptedAdService.h"
#include "platform/ScriptedReachability.h"

// Every heap allocation of the program goes through here, so a case can report how many
// happened per frame.
#include "AllocationCounter.h"

namespace {

constexpr float Dt = 1.0f / 60;

// A port that takes connections (the kernel's backlog answers the handshake) and never reads
// them: a request sent there stays in flight.
class SilentPort {
public:
    SilentPort() {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_socket, 16);
        socklen_t len = sizeof a;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~SilentPort() { close(m_socket); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/ad.js"; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// A world with the ad-blocker detector and the hosts' service pump, on the real client.
struct DetectorWorld {
    platform::CurlHttpClient http;
    platform::ScriptedReachability network;
    platform::ScriptedAdService ads;
    engine::World world;

    DetectorWorld(bool probe, const std::string& url) {
        platform::HttpClient::SetCurrent(&http);
        platform::Reachability::SetCurrent(&network);
        platform::AdService::SetCurrent(&ads);
        ads.SetRemoteSettings({probe, 0});
        world.AddSubsystem<app::ServicePump>();
        world.SetBuildList({{"Gameplay", [url](engine::Scene& scene) {
                                 auto root = engine::SceneObject::Create("AdBlockerDetector");
                                 auto& popup = root->AddChild(engine::SceneObject::Create("PopUp"));
                                 popup.SetActive(false);
                                 auto& d = root->AddComponent<monetization::AdBlockerDetector>();
                                 d.PopUp = &popup;
                                 d.RetryBtn =
                                     &popup.AddChild(engine::SceneObject::Create("RetryBtn"))
                                          .AddComponent<engine::Button>();
                                 d.adBlockerProbeUrl = url;
                                 d.probeTimeoutSeconds = 3600;
                                 scene.AddRoot(std::move(root));
                             }}});
        world.LoadSceneNow(0);
    }
    ~DetectorWorld() {
        platform::HttpClient::SetCurrent(nullptr);
        platform::Reachability::SetCurrent(nullptr);
        platform::AdService::SetCurrent(nullptr);
    }
};

// One frame of a world holding the detector: idle (arg 0), or with its probe in flight to a
// server that never answers (arg 1). The difference is what a probe costs the main thread; a
// frame that waited on the network would take the request's whole time-out.
void BM_DetectorFrame(benchmark::State& state) {
    SilentPort silent;
    const bool probe = state.range(0) != 0;
    DetectorWorld w(probe, silent.Url());
    for (int i = 0; i < 10; ++i) {
        w.world.Step(Dt);
    }
    const std::size_t allocations = g_allocations;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        w.world.Step(Dt);
        slowest = std::max(slowest, std::chrono::duration<double, std::micro>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
    }
    if (w.http.InFlight() != (probe ? 1u : 0u)) {
        state.SkipWithError("the probe did not stay in flight");
    }
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(g_allocations - allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DetectorFrame)->Arg(0)->Arg(1);

int OpenFileDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

// 1,000 GETs against a server on this machine, 50 at a time, answers picked up as a host's
// pump would; open descriptors and heap bytes in use after against before. The heap figure is
// exact with GLIBC_TUNABLES=glibc.malloc.tcache_count=0: otherwise the threads' allocation
// caches count as in use (some hundred kilobytes that do not grow with the requests).
void BM_ThousandProbes(benchmark::State& state) {
    platformtest::LocalHttpServer server;
    platform::CurlHttpClient client;
    const std::string url = server.Url("/ok");
    auto runBatch = [&](int count) {
        std::vector<platform::HttpRequest> requests;
        for (int i = 0; i < count; ++i) {
            requests.push_back(client.Get(url));
        }
        while (!std::all_of(requests.begin(), requests.end(),
                            [](const auto& r) { return r.Done(); })) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            client.Update();
        }
    };
    runBatch(1);  // curl's lazily made resources
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int fdsBefore = OpenFileDescriptors();
    const auto heapBefore = static_cast<double>(mallinfo2().uordblks);
    for (auto _ : state) {
        for (int batch = 0; batch < 20; ++batch) {
            runBatch(50);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    state.counters["fd_delta"] = OpenFileDescriptors() - fdsBefore;
    state.counters["heap_delta_bytes"] = static_cast<double>(mallinfo2().uordblks) - heapBefore;
    state.counters["requests"] =
        benchmark::Counter(1000.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ThousandProbes)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
