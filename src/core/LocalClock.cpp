#include "core/LocalClock.h"

namespace core {

namespace {
std::function<std::tm()>& Source() {
    static std::function<std::tm()> source;
    return source;
}
}  // namespace

std::tm LocalClock::Now() {
    if (Source()) {
        return Source()();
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
