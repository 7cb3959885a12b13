/*
 * Turns the ads file's ad-blocker section into checked settings. LoadFile reads the JSON and hands
 * it to Load, which throws on a bad field; LoadFile catches that engine::DataError and returns its
 * text as an error result, so its callers test a result instead of catching.
 */
#include "content/AdBlockerSettingsLoader.h"

#include "engine/data/DataError.h"
#include "platform/AdService.h"

namespace content {

AdBlockerSettingsLoader::Settings AdBlockerSettingsLoader::Load(const engine::DataNode& root) {
    engine::DataNode n = root.Child(Section);
    n.AllowOnly({"adBlockerProbeUrl", "probeTimeoutSeconds", "PauseTimeScale", "MuteAudioListner"});
    Settings s;
    s.adBlockerProbeUrl = n.String("adBlockerProbeUrl");
    if (!platform::AdService::IsWebUrl(s.adBlockerProbeUrl)) {
        n.Fail("adBlockerProbeUrl",
               "must be an http or https address, is '" + s.adBlockerProbeUrl + "'");
    }
    // With the key left out, the struct's 5 seconds stand; a given value must lie between 0.1 and
    // 120.
    if (n.Has("probeTimeoutSeconds")) {
        s.probeTimeoutSeconds = n.FloatIn("probeTimeoutSeconds", 0.1f, 120);
    }
    s.PauseTimeScale = n.BoolOr("PauseTimeScale", true);
    s.MuteAudioListner = n.BoolOr("MuteAudioListner", true);
    return s;
}

engine::Result<AdBlockerSettingsLoader::Settings> AdBlockerSettingsLoader::LoadFile(
    const std::string& dataDir) {
    engine::Result<nlohmann::json> json = engine::DataNode::ReadFile(dataDir + "/" + FileName);
    if (!json) {
        return engine::Error{json.ErrorMessage()};
    }
    try {
        return Load(engine::DataNode(FileName, *json));
    } catch (const engine::DataError& e) {
        return engine::Error{e.what()};
    }
}

}  // namespace content
