#include "app/ServicePump.h"

#include "platform/AdService.h"
#include "platform/HttpClient.h"

namespace app {

void ServicePump::OnInput(engine::World&) {
    platform::AdService::Current().Update();
    platform::HttpClient::Current().Update();
}

}  // namespace app
