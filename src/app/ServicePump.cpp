#include "app/ServicePump.h"

#include "platform/AdService.h"
#include "platform/ReviewClient.h"

namespace app {

void ServicePump::OnInput(engine::World&) {
    platform::AdService::Current().Update();
    platform::ReviewClient::Current().Update();
}

}  // namespace app
