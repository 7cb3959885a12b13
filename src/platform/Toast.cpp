#include "platform/Toast.h"

#include "engine/PerWorld.h"

namespace platform {

namespace {

// The service in place before the host installs one.
class NullToast final : public Toast {
public:
    void Show(std::string) override {}
};

// Per world: each world talks to the service its host installed there.
constinit engine::PerWorld<Toast*> g_current{nullptr};

Toast& Fallback() {
    // Never destroyed: nothing to tear down, and no destructor to run at exit.
    static NullToast& toast = *new NullToast;
    return toast;
}

}  // namespace

Toast::~Toast() {
    if (g_current == this) {
        g_current = nullptr;
    }
}

Toast& Toast::Current() {
    Toast* installed = g_current.Get();
    return installed ? *installed : Fallback();
}

void Toast::SetCurrent(Toast* toast) {
    g_current = toast;
}

}  // namespace platform
