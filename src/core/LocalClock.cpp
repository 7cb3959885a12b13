#include "core/LocalClock.h"

#include "engine/WorldContext.h"

namespace core {

namespace {
// Per world: each host fixes the moment for its own world.
struct ClockSource {
    std::function<std::tm()> now;
};

std::function<std::tm()>& Source() {
    return engine::WorldContext::Current().Get<ClockSource>().now;
}
}  // namespace

std::tm LocalClock::Now() {
    if (const std::function<std::tm()>& source = Source()) {
        return source();
    }
    std::time_t t = std::time(nullptr);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

void LocalClock::SetSource(std::function<std::tm()> source) {
    Source() = std::move(source);
}

}  // namespace core
