/*
 * Translates SDL's figures into the game's device terms, asking the system anew on each call and
 * caching nothing. The model falls back from product name to host name to "Unknown". Values that
 * the host fixed at construction come from m_choices instead.
 */
#include "platform/SdlDeviceInfo.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/Log.h"

namespace platform {

namespace {
std::string Trimmed(const std::string& s) {
    auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto begin = std::find_if_not(s.begin(), s.end(), space);
    // The backward search stops at begin, so a string of blanks gives an empty result, not a
    // crossed range.
    auto end = std::find_if_not(s.rbegin(), std::string::const_reverse_iterator(begin), space);
    return std::string(begin, end.base());
}

std::string ReadSmallFile(const char* path) {
    std::ifstream in(path);
    std::string text;
    // A product name is one short line; a firmware file that is not cannot be a name.
    std::copy_n(std::istreambuf_iterator<char>(in), 256, std::back_inserter(text));
    return text;
}

std::string HostName() {
    // Zeroed and filled to one byte less than its size, so the name stays terminated even if it is
    // cut short.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return "";
    }
    return name;
}
}  // namespace

int SdlDeviceInfo::SystemMemorySize() {
    return SDL_GetSystemRAM();
}

std::string SdlDeviceInfo::DeviceModel() {
    std::string model = ModelFrom(ReadSmallFile("/sys/class/dmi/id/product_name"), HostName());
    return model.empty() ? "Unknown" : model;
}

// Trimming comes before the test, so a product name of only a line end counts as empty and the
// host name is used.
std::string SdlDeviceInfo::ModelFrom(const std::string& productName, const std::string& hostName) {
    std::string model = Trimmed(productName);
    return model.empty() ? Trimmed(hostName) : model;
}

std::pair<float, BatteryStatus> SdlDeviceInfo::Battery(int powerState, int percent) {
    // 55 becomes 0.55 and 120 is capped to 1.0; a negative percentage stays apart as -1.
    const float level = percent >= 0 ? std::min(percent, 100) / 100.0f : -1.0f;
    switch (powerState) {
        case SDL_POWERSTATE_ON_BATTERY:
            return {level, BatteryStatus::Discharging};
        case SDL_POWERSTATE_CHARGING:
            return {level, BatteryStatus::Charging};
        case SDL_POWERSTATE_CHARGED:
            return {level, BatteryStatus::Full};
        case SDL_POWERSTATE_NO_BATTERY:
            // Ignores the percentage, so a machine without a battery cannot report a level.
            return {-1.0f, BatteryStatus::Unknown};
        default:
            // The state is unknown here, but a known percentage is still worth passing on.
            return {level, BatteryStatus::Unknown};
    }
}

float SdlDeviceInfo::BatteryLevel() {
    int percent = -1;
    SDL_PowerState state = SDL_GetPowerInfo(nullptr, &percent);
    return Battery(state, percent).first;
}

BatteryStatus SdlDeviceInfo::GetBatteryStatus() {
    int percent = -1;
    SDL_PowerState state = SDL_GetPowerInfo(nullptr, &percent);
    return Battery(state, percent).second;
}

DisplayMode SdlDeviceInfo::CurrentDisplayMode() {
    SDL_DisplayMode mode{};
    // Index 0 is SDL's first display, whichever one the window is on. On failure the caller gets a
    // default DisplayMode.
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0) {
        engine::Log::Warning("No display mode: " + std::string(SDL_GetError()));
        return {};
    }
    return {mode.w, mode.h, mode.refresh_rate};
}

int SdlDeviceInfo::MaxQualityLevel() {
    return m_choices.maxQualityLevel.value_or(DeviceInfo::MaxQualityLevel());
}

}  // namespace platform
