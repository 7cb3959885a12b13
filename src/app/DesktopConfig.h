#pragma once

#include <string>
#include <vector>

#include "engine/Result.h"

namespace app {

// The desktop host's settings from data/desktop.json: the window, the starting quality and
// which panels the Escape key closes.
struct DesktopConfig {
    static constexpr const char* FileName = "desktop.json";

    // A panel Escape may close, and the button that closes it.
    struct EscapeTarget {
        std::string panel;
        std::string button;
    };

    std::string title = "Toyfront";
    int width = 540;
    int height = 960;
    int minWidth = 270;
    int minHeight = 480;
    int quality = 2;
    // The quality used instead when the GL driver rasterizes in software and the command line
    // chose none.
    int softwareQuality = 1;
    float renderScale = 1.0f;
    // Top-most first: the first one open wins.
    std::vector<EscapeTarget> escapeCloses;

    // Reads DATA_DIR/desktop.json; the error names the file, the field and the problem.
    static engine::Result<DesktopConfig> Load(const std::string& dataDir);
    static engine::Result<DesktopConfig> Parse(const std::string& file, const std::string& text);
};

}  // namespace app
