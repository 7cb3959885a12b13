/*
 * Resolves the UI font by trying sources in a fixed order and stopping at the first usable file.
 * An explicit setting, from the host or the environment, ends the search either way, with its path
 * or with an error. Otherwise fontconfig is asked for a match, and after that the fallback paths
 * are tried in their listed order.
 */
#include "render/FontLocator.h"

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace render {

namespace {
// The error_code overload keeps an unreadable path from throwing; it simply counts as no file.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}
}  // namespace

engine::Result<std::string> FontLocator::Locate(const Sources& sources) {
    std::string setting = sources.setting;
    std::string from = "--font";
    if (setting.empty() && sources.readEnvironment) {
        // A variable that is set but empty counts as unset, so the search goes on.
        if (const char* env = std::getenv("TOYFRONT_FONT"); env && *env) {
            setting = env;
            from = "TOYFRONT_FONT";
        }
    }
    if (!setting.empty()) {
        if (!IsFile(setting)) {
            return engine::Error{"font not found: " + setting + " (from " + from + ")"};
        }
        return setting;
    }
    if (sources.useFontconfig) {
        std::string match = FromFontconfig(sources.fontconfigPattern);
        if (!match.empty()) {
            return match;
        }
    }
    for (const std::string& path : sources.fallbackPaths) {
        if (IsFile(path)) {
            return path;
        }
    }
    return engine::Error{NotFoundMessage};
}

std::string FontLocator::FromFontconfig(const std::string& pattern) {
#ifdef __EMSCRIPTEN__
    // A page has no fontconfig: its font is packed with the data.
    (void)pattern;
    return "";
#else
    // This configuration belongs to the call and is not the process-wide one, so it can be
    // destroyed at the end.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        return "";
    }
    std::string result;
    FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (query) {
        // Both substitutions must run before FcFontMatch, which expects aliases and defaults to be
        // filled in already.
        FcConfigSubstitute(config, query, FcMatchPattern);
        FcDefaultSubstitute(query);
        FcResult status = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, query, &status);
        if (match && status == FcResultMatch) {
            // Both strings point into match, so the path is copied to a std::string before match
            // is destroyed.
            FcChar8* file = nullptr;
            FcChar8* family = nullptr;
            FcBool scalable = FcFalse;
            bool hasFile = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
            bool dejavu = FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                          std::string(reinterpret_cast<const char*>(family)).find("DejaVu") !=
                              std::string::npos;
            bool isScalable =
                FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
            // A bitmap-only substitute would render blurry or not at all through SDL_ttf.
            std::string path = hasFile ? reinterpret_cast<const char*>(file) : "";
            if (IsFile(path) && (dejavu || isScalable)) {
                result = path;
            }
        }
        if (match) {
            FcPatternDestroy(match);
        }
        FcPatternDestroy(query);
    }
    FcConfigDestroy(config);
    return result;
#endif
}

}  // namespace render
