#pragma once

#include <string>

#include "platform/UrlOpener.h"

namespace platform {

// The desktop's opener: SDL hands the address to the system's browser.
class SdlUrlOpener : public UrlOpener {
protected:
    bool OpenWebPage(const std::string& url) override;
};

}  // namespace platform
