// PLACEHOLDER: the tween engineer replaces this file.
#include "engine/tween/TweenManager.h"
namespace engine {
void TweenManager::Tick(const Clock&) {}
void TweenManager::KillAll(bool) {}
}  // namespace engine
