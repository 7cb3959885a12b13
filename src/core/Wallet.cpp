/*
 * Caches one world's coin balance in front of its store. Changes funnel through Set, which clamps,
 * writes the store and the cache, then notifies followers.
 */
#include "core/Wallet.h"

#include <algorithm>
#include <limits>

#include "engine/PrefStore.h"
#include "engine/World.h"

namespace core {

namespace {
constexpr const char* Key = "Coins";
}  // namespace

Wallet& Wallet::Current() {
    engine::World& world = engine::World::Current();
    engine::WorldContext& context = world.Context();
    // Created on first request and then kept in the world's context, so subscribers to changed
    // share one wallet.
    if (Wallet* wallet = context.Find<Wallet>()) {
        return *wallet;
    }
    return context.Emplace<Wallet>(world.Prefs());
}

int32_t Wallet::Coins() {
    if (m_coins == -1) {
        m_coins = m_store.GetInt(Key, 0);
    }
    return m_coins;
}

int32_t Wallet::Peek() const {
    return m_coins == -1 ? m_store.GetInt(Key, 0) : m_coins;
}

void Wallet::Set(int32_t value) {
    value = std::max(value, 0);
    // Must be read before the write, or an unfilled cache would return the new value and changed
    // would stay silent.
    const int32_t before = Peek();
    m_store.SetInt(Key, value);
    m_coins = value;
    if (value != before) {
        changed.Invoke(value);
    }
}

void Wallet::Add(int64_t amount) {
    // The 64-bit sum lets the clamp below see a total beyond int32.
    const int64_t sum = static_cast<int64_t>(Coins()) + amount;
    Set(static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max())));
}

}  // namespace core
