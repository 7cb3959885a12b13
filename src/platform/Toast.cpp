#include "platform/Toast.h"

namespace platform {

namespace {

// The service in place before the host installs one.
class NullToast final : public Toast {
public:
    void Show(std::string) override {}
};

Toast* g_current = nullptr;

Toast& Fallback() {
    static NullToast toast;
    return toast;
}

}  // namespace

Toast::~Toast() {
    if (g_current == this) {
        g_current = nullptr;
    }
}

Toast& Toast::Current() {
    return g_current ? *g_current : Fallback();
}

void Toast::SetCurrent(Toast* toast) {
    g_current = toast;
}

}  // namespace platform
