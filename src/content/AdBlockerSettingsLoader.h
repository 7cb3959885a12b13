#pragma once

#include <string>

#include "engine/Result.h"
#include "engine/data/DataNode.h"

namespace content {

// Reads the ad-blocker detector's settings: the "adBlocker" section of the ads data file.
class AdBlockerSettingsLoader {
public:
    struct Settings {
        // The ad-script address probed: http or https.
        std::string adBlockerProbeUrl;
        double probeTimeoutSeconds = 5.0;
        bool PauseTimeScale = true;
        bool MuteAudioListner = true;
    };

    static constexpr const char* FileName = "ads.json";
    static constexpr const char* Section = "adBlocker";

    // Reads the section of the ads file's root; a engine::DataError names the field.
    static Settings Load(const engine::DataNode& root);
    static engine::Result<Settings> LoadFile(const std::string& dataDir);
};

}  // namespace content
