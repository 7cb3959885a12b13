#pragma once

#include <string>
#include <vector>

#include "platform/UrlOpener.h"

namespace platform {

// Keeps every address opened and every one refused, in order, for headless runs and tests.
class RecordingUrlOpener : public UrlOpener {
public:
    const std::vector<std::string>& Opened() const { return m_opened; }
    const std::vector<std::string>& RefusedUrls() const { return m_refused; }
    void Clear() {
        m_opened.clear();
        m_refused.clear();
    }

protected:
    bool OpenWebPage(const std::string& url) override {
        m_opened.push_back(url);
        return true;
    }
    void Refused(const std::string& url) override { m_refused.push_back(url); }

private:
    std::vector<std::string> m_opened;
    std::vector<std::string> m_refused;
};

}  // namespace platform
