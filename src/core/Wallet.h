#pragma once

#include <cstdint>

#include "engine/Event.h"

namespace engine {
class PrefStore;
}

namespace core {

// The player's coins in one world: read from the store ("Coins") once, on first use, and
// written back on every change; never negative. Labels and other followers subscribe to
// `changed` instead of being refreshed by whoever moved the coins.
class Wallet {
public:
    explicit Wallet(engine::PrefStore& store) : m_store(store) {}
    Wallet(const Wallet&) = delete;
    Wallet& operator=(const Wallet&) = delete;

    // The current world's wallet.
    static Wallet& Current();

    // The balance; the first call reads the store.
    int32_t Coins();
    // The balance as the game sees it, without reading the store into the wallet (for state
    // dumps, which must not change what a later read sees).
    int32_t Peek() const;
    // Stores value (below 0 stored as 0); raises `changed` if the balance moved.
    void Set(int32_t value);
    // Adds amount (negative to spend), clamped to [0, the largest int32].
    void Add(int64_t amount);

    // The new balance, after every change of it.
    engine::Event<int32_t> changed;

private:
    engine::PrefStore& m_store;
    // -1 until the store has been read.
    int32_t m_coins = -1;
};

}  // namespace core
