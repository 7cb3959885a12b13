#pragma once

#include "engine/Vec3.h"
#include "services/ParticleManager.h"
#include "services/SoundManager.h"

namespace battle {

// The sounds and effects the army controller's parts ask for; without the service there is
// nothing to hear or see, and nothing else changes.
struct ArmyCues {
    static void Play(services::SoundType type) {
        if (services::SoundManager* sound = services::SoundManager::Instance.Get()) {
            sound->PlayOnShot(type, 1.0f);
        }
    }
    static void Effect(services::ParticleType type, const engine::Vec3& position) {
        if (services::ParticleManager* particles = services::ParticleManager::Instance.Get()) {
            particles->spawnParticles(type, position, engine::Vec3::Zero(), nullptr);
        }
    }
};

}  // namespace battle
