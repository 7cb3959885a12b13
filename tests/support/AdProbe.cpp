/*
 * Turns recorded ad requests into short text lines and picks out those of one kind, keeping their
 * order in both cases.
 */
#include "AdProbe.h"

namespace testsupport {

std::vector<std::string> AdLines(const std::vector<platform::AdRequest>& requests,
                                 bool withBanners) {
    std::vector<std::string> out;
    for (const platform::AdRequest& r : requests) {
        if (withBanners || r.kind != "banner") {
            out.push_back(r.kind + " " + r.placement + (r.shown ? " shown" : " hidden"));
        }
    }
    return out;
}

std::vector<platform::AdRequest> AdProbe::OfKind(std::string_view kind) const {
    std::vector<platform::AdRequest> out;
    for (const platform::AdRequest& r : Requests()) {
        if (r.kind == kind) {
            // Copied, so a result a test holds does not change with later requests.
            out.push_back(r);
        }
    }
    return out;
}

}  // namespace testsupport
