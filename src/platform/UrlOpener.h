#pragma once

#include <string>
#include <string_view>

namespace platform {

// Opens web pages in the system's browser. Only http and https addresses are opened; any
// other address (a file, a custom scheme, a command) is refused with a log line, so nothing
// outside the program can make it open something it did not mean to. Until the host installs
// one with SetCurrent, Current() refuses everything.
class UrlOpener {
public:
    UrlOpener() = default;
    // Uninstalls itself if it is the current opener.
    virtual ~UrlOpener();
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    static UrlOpener& Current();
    // nullptr restores the built-in opener. The caller keeps ownership.
    static void SetCurrent(UrlOpener* opener);

    // True when the address was handed to the browser.
    bool Open(std::string_view url);

protected:
    // An http or https address; true when the system took it.
    virtual bool OpenWebPage(const std::string& url) = 0;
    // An address Open refused (already logged).
    virtual void Refused(const std::string& url) { (void)url; }
};

}  // namespace platform
