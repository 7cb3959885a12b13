#pragma once

#include <optional>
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
    // A software rasterizer with at most `threads` threads cannot fill every pixel of a
    // battle 60 times a second: it draws at `quality` and the 3D view at `renderScale` of the
    // window instead. Absent: softwareQuality alone.
    struct FewThreads {
        int threads = 4;
        int quality = 0;
        float renderScale = 0.5f;
    };
    std::optional<FewThreads> softwareFewThreads;
    // Top-most first: the first one open wins.
    std::vector<EscapeTarget> escapeCloses;

    // What a software rasterizer with `threads` threads draws at when the command line chose
    // neither: the quality level, and a render scale when it holds one (else the device's).
    struct SoftwareChoice {
        int quality;
        std::optional<float> renderScale;
    };
    SoftwareChoice ForSoftware(int threads) const;

    // Reads DATA_DIR/desktop.json; the error names the file, the field and the problem.
    static engine::Result<DesktopConfig> Load(const std::string& dataDir);
    static engine::Result<DesktopConfig> Parse(const std::string& file, const std::string& text);
};

}  // namespace app
