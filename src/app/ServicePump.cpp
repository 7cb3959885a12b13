#include "app/ServicePump.h"

#include "platform/AdService.h"

namespace app {

void ServicePump::OnInput(engine::World&) {
    platform::AdService::Current().Update();
}

}  // namespace app
