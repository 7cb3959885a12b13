/*
 * A one-shot timer as a coroutine, which holds its own callback object across the wait.
 */
#include "engine/Delay.h"

#include "engine/Log.h"

namespace engine {

Routine Delay(std::function<void()> callback, float seconds) {
    if (!callback) {
        Log::Warning("Delay started without a callback");
        co_return;
    }
    co_await Seconds(seconds);
    callback();
}

}  // namespace engine
