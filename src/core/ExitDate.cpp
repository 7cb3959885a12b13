/*
 * Keeps the calendar date of the last exit in the current world's preferences, with months counted
 * from 1; until a value is saved, reading it gives today's from LocalClock.
 */
#include "core/ExitDate.h"

#include "core/LocalClock.h"
#include "engine/World.h"

namespace core {

int32_t ExitDate::month() const {
    return engine::World::Current().Prefs().GetInt("ExitMonth", LocalClock::Now().tm_mon + 1);
}
void ExitDate::SetMonth(int32_t value) {
    engine::World::Current().Prefs().SetInt("ExitMonth", value);
}
int32_t ExitDate::day() const {
    return engine::World::Current().Prefs().GetInt("ExitDay", LocalClock::Now().tm_mday);
}
void ExitDate::SetDay(int32_t value) {
    engine::World::Current().Prefs().SetInt("ExitDay", value);
}

}  // namespace core
