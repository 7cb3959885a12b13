/*
 * Updates the ad, review and HTTP services, in that order, whenever the world runs its input step.
 */
#include "app/ServicePump.h"

#include "platform/AdService.h"
#include "platform/HttpClient.h"
#include "platform/ReviewClient.h"

namespace app {

void ServicePump::OnInput(engine::World&) {
    platform::AdService::Current().Update();
    platform::ReviewClient::Current().Update();
    platform::HttpClient::Current().Update();
}

}  // namespace app
