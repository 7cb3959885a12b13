#pragma once

#include <string>
#include <vector>

#include "engine/Result.h"

namespace render {

// Finds the TrueType file the UI text is drawn with: an explicit setting first, then the
// system's font configuration, then the place the Debian DejaVu package installs to.
class FontLocator {
public:
    // Where to look; the defaults are the real system, tests replace them.
    struct Sources {
        // The host's --font value; empty falls back to the TOYFRONT_FONT environment variable.
        std::string setting;
        bool readEnvironment = true;
        bool useFontconfig = true;
        std::string fontconfigPattern = "DejaVu Sans:style=Bold";
        std::vector<std::string> fallbackPaths = {
            "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        };
    };

    // The font file, or an error fit to print: a setting that names a missing file is an error
    // of its own (the user asked for that file), not a reason to look elsewhere.
    static engine::Result<std::string> Locate(const Sources& sources);
    // The system search with the host's --font value (empty: not given).
    static engine::Result<std::string> Find(const std::string& setting) {
        Sources s;
        s.setting = setting;
        return Locate(s);
    }

    static constexpr const char* NotFoundMessage =
        "no font found: install fonts-dejavu-core or pass --font PATH";

private:
    // The best scalable match fontconfig offers for the pattern, or "".
    static std::string FromFontconfig(const std::string& pattern);
};

}  // namespace render
