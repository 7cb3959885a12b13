/*
 * Returns true when SDL accepted the request, which does not prove that a page loaded; both
 * outcomes are logged.
 */
#include "platform/SdlUrlOpener.h"

#include <SDL.h>

#include "engine/Log.h"

namespace platform {

bool SdlUrlOpener::OpenWebPage(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        engine::Log::Warning("Could not open " + url + ": " + SDL_GetError());
        return false;
    }
    engine::Log::Info("Opened " + url);
    return true;
}

}  // namespace platform
