#pragma once

#include <string>

#include "engine/data/DataNode.h"
#include "engine/Result.h"
#include "platform/TestAdSettings.h"

namespace content {

// Reads the test-ad network's settings from the ads data file.
class TestAdSettingsLoader {
public:
    static constexpr const char* FileName = "ads.json";

    // Stops with a engine::DataError naming the file, the field and the problem.
    static platform::TestAdSettings Load(const engine::DataNode& root);
    // Reads dataDir/ads.json; the error names the file, the field and the problem.
    static engine::Result<platform::TestAdSettings> LoadFile(const std::string& dataDir);
};

}  // namespace content
