/*
 * Requests the scene at gameplayBuildIndex from OnStart, with no intro or wait.
 */
#include "services/SplashLoader.h"

#include "engine/World.h"

namespace services {

void SplashLoader::OnStart() { engine::World::Current().LoadScene(gameplayBuildIndex); }

}  // namespace services
