/*
 * Gives the game typed access to its saved numbers and formats amounts for display. Coins go
 * through the world's Wallet, which caches them and announces changes; the other values are read
 * from and written to the current world's preference store on each call, so nothing here goes
 * stale when the world changes. Setters store what they are given without a range check.
 */
#include "core/GameData.h"

#include <charconv>
#include <cmath>

#include "core/Wallet.h"
#include "engine/FloatChars.h"
#include "engine/World.h"

namespace core {

namespace {
engine::PrefStore& Store() {
    return engine::World::Current().Prefs();
}
int32_t Get(const char* key, int32_t def) {
    return Store().GetInt(key, def);
}
void Set(const char* key, int32_t value) {
    Store().SetInt(key, value);
}
}  // namespace

int32_t GameData::Coins() {
    return Wallet::Current().Coins();
}

void GameData::SetCoins(int32_t value) {
    Wallet::Current().Set(value);
}

int32_t GameData::PeekCoins() {
    return Wallet::Current().Peek();
}

int32_t GameData::LevelNo() {
    return Get("LevelNo", 0);
}
void GameData::SetLevelNo(int32_t value) {
    Set("LevelNo", value);
}
int32_t GameData::VisibleLevelId() {
    return Get("VisibleLevelId", 0);
}
void GameData::SetVisibleLevelId(int32_t value) {
    Set("VisibleLevelId", value);
}
int32_t GameData::UnpaidReward() {
    return Get("UnpaidReward", 0);
}
void GameData::SetUnpaidReward(int32_t value) {
    Set("UnpaidReward", value);
}
int32_t GameData::Tutorial() {
    return Get("Tutorial", 0);
}
void GameData::SetTutorial(int32_t value) {
    Set("Tutorial", value);
}
// Stored under "SpawnLevel", but separate from the in-memory counter GameData::SpawnLevel; writing
// one leaves the other as it was.
int32_t GameData::HighestSpawnedAvailable() {
    return Get("SpawnLevel", 0);
}
void GameData::SetHighestSpawnedAvailable(int32_t value) {
    Set("SpawnLevel", value);
}
// Defaults to 1, as the sound does, so a fresh save starts with both flags on.
int32_t GameData::Vibration() {
    return Get("Vibration", 1);
}
void GameData::SetVibration(int32_t value) {
    Set("Vibration", value);
}
int32_t GameData::BattleSpeed() {
    return Get("BattleSpeed", 1);
}
void GameData::SetBattleSpeed(int32_t value) {
    Set("BattleSpeed", value);
}
int32_t GameData::SoundVolume() {
    return Get("SoundVolume", 1);
}
void GameData::SetSoundVolume(int32_t value) {
    Set("SoundVolume", value);
}
int32_t GameData::RemoveAds() {
    return Get("RemoveAds", 0);
}

std::string GameData::Sortrn(float value) {
    const char* suffix = nullptr;
    double q = value;
    // The largest unit is tested first. Values below 1000, negative ones included, match no branch
    // and keep their plain form.
    if (value >= 1e9f) {
        q = static_cast<double>(value) / 1e9;
        suffix = "B";
    } else if (value >= 1e6f) {
        q = static_cast<double>(value) / 1e6;
        suffix = "M";
    } else if (value >= 1e3f) {
        q = static_cast<double>(value) / 1e3;
        suffix = "K";
    }
    char buf[64];
    if (!suffix) {
        // Shortest text that reads back as the same float: 750, 12.5, -3.
        auto [end, ec] = engine::FloatToChars(buf, buf + sizeof buf, value);
        return ec == std::errc() ? std::string(buf, end) : std::string("0");
    }
    // At most one decimal, rounded half away from zero, no trailing zero.
    long long tenths = std::llround(q * 10.0);
    // Only values of at least 1000 get here, so both parts are non-negative and frac is a single
    // digit. 1250 gives q 1.25 and tenths 13, hence whole 1, frac 3 and "1.3K".
    long long whole = tenths / 10;
    long long frac = tenths % 10;
    std::string out = std::to_string(whole);
    if (frac != 0) {
        out += '.';
        out += static_cast<char>('0' + frac);
    }
    return out + suffix;
}

}  // namespace core
