/*
 * Passes a button press on to the current ad service.
 */
#include "monetization/PrivacyPolicyBtn.h"

#include "platform/AdService.h"

namespace monetization {

void PrivacyPolicyBtn::VisitWebsite() {
    platform::AdService::Current().OpenPrivacyPolicy();
}

}  // namespace monetization
