/*
 * Turns the JSON settings into a checked DesktopConfig and picks the drawing settings for software
 * rendering. Load and Parse differ in where the JSON comes from and share FromJson for the
 * checking. Fields are read in dependency order, because some values already read serve as upper
 * limits for later ones. ForSoftware then works purely on the stored result.
 */
#include "app/DesktopConfig.h"

#include <nlohmann/json.hpp>

#include "engine/QualitySettings.h"
#include "engine/data/DataError.h"
#include "engine/data/DataNode.h"

namespace app {

namespace {
// The DataNode checks report a bad field by throwing DataError; catching it here turns the first
// problem into an error result, and the half-filled config is discarded.
engine::Result<DesktopConfig> FromJson(const std::string& file, const nlohmann::json& json) {
    try {
        engine::DataNode root(file, json);
        root.AllowOnly({"window", "quality", "softwareQuality", "softwareFewThreads", "renderScale",
                        "escapeCloses"});
        DesktopConfig c;
        engine::DataNode window = root.Child("window");
        window.AllowOnly({"title", "width", "height", "minWidth", "minHeight"});
        c.title = window.String("title");
        c.width = window.IntIn("width", 1, 16384);
        c.height = window.IntIn("height", 1, 16384);
        // The limit is the width just read, so with a width of 540 a minimum of 541 is refused.
        c.minWidth = window.IntIn("minWidth", 1, c.width);
        c.minHeight = window.IntIn("minHeight", 1, c.height);
        c.quality = root.IntIn("quality", engine::QualitySettings::LowestLevel,
                               engine::QualitySettings::HighestLevel);
        // Capped at the normal quality, which is also the default when the key is absent; the
        // struct's own initial value of 1 is not used then.
        c.softwareQuality =
            root.Has("softwareQuality")
                ? root.IntIn("softwareQuality", engine::QualitySettings::LowestLevel, c.quality)
                : c.quality;
        c.renderScale = root.FloatIn("renderScale", engine::QualitySettings::MinRenderScale, 1.0f);
        if (root.Has("softwareFewThreads")) {
            engine::DataNode few = root.Child("softwareFewThreads");
            few.AllowOnly({"threads", "quality", "renderScale"});
            DesktopConfig::FewThreads f;
            f.threads = few.IntIn("threads", 1, 1024);
            // Capped by softwareQuality, so fewer threads can't select a higher level than
            // software rendering normally gets.
            f.quality =
                few.IntIn("quality", engine::QualitySettings::LowestLevel, c.softwareQuality);
            f.renderScale =
                few.FloatIn("renderScale", engine::QualitySettings::MinRenderScale, 1.0f);
            c.softwareFewThreads = f;
        }
        for (const engine::DataNode& t : root.Array("escapeCloses")) {
            t.AllowOnly({"panel", "button"});
            c.escapeCloses.push_back({t.String("panel"), t.String("button")});
        }
        return c;
    } catch (const engine::DataError& e) {
        return engine::Error{e.what()};
    }
}
}  // namespace

DesktopConfig::SoftwareChoice DesktopConfig::ForSoftware(int threads) const {
    // The limit is inclusive: with threads at 4, four threads get the reduced settings and five
    // get softwareQuality with no render scale.
    if (softwareFewThreads && threads <= softwareFewThreads->threads) {
        return {softwareFewThreads->quality, softwareFewThreads->renderScale};
    }
    return {softwareQuality, std::nullopt};
}

engine::Result<DesktopConfig> DesktopConfig::Load(const std::string& dataDir) {
    const std::string path = dataDir + "/" + FileName;
    auto json = engine::DataNode::ReadFile(path);
    if (!json) {
        return engine::Error{json.ErrorMessage()};
    }
    return FromJson(FileName, *json);
}

engine::Result<DesktopConfig> DesktopConfig::Parse(const std::string& file,
                                                   const std::string& text) {
    // The false turns off exceptions, so bad syntax comes back as a discarded value to test for.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        return engine::Error{file + ": not valid JSON"};
    }
    return FromJson(file, json);
}

}  // namespace app
