#pragma once

#include "engine/Component.h"

namespace monetization {

// A button that opens the privacy-policy page through the ad service. Unlike the settings
// panel's link, it does not hold the app-open ad back first.
class PrivacyPolicyBtn : public engine::Cloneable<PrivacyPolicyBtn> {
public:
    // Bound to the button.
    void VisitWebsite();
};

}  // namespace monetization
