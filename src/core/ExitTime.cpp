/*
 * Keeps the hour and minute of the last exit as two separate preferences of the current world; one
 * not yet saved reads as that part of LocalClock's present time.
 */
#include "core/ExitTime.h"

#include "core/LocalClock.h"
#include "engine/World.h"

namespace core {

int32_t ExitTime::hour() const {
    return engine::World::Current().Prefs().GetInt("ExitHour", LocalClock::Now().tm_hour);
}
void ExitTime::SetHour(int32_t value) {
    engine::World::Current().Prefs().SetInt("ExitHour", value);
}
int32_t ExitTime::minute() const {
    return engine::World::Current().Prefs().GetInt("ExitMinute", LocalClock::Now().tm_min);
}
void ExitTime::SetMinute(int32_t value) {
    engine::World::Current().Prefs().SetInt("ExitMinute", value);
}

}  // namespace core
