#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Toast.h"

namespace platform {

// Keeps every message shown, in order, for headless runs.
class RecordingToast : public Toast {
public:
    void Show(std::string message) override { m_messages.push_back(std::move(message)); }

    const std::vector<std::string>& Messages() const { return m_messages; }
    void Clear() { m_messages.clear(); }

private:
    std::vector<std::string> m_messages;
};

}  // namespace platform
