#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/data/DataError.h"
#include "engine/data/DataNode.h"

namespace contenttest {

// A data file as it ships with the game, parsed.
inline nlohmann::json ShippedJson(const std::string& file) {
    std::ifstream in(std::filesystem::path(TOYFRONT_SOURCE_DIR) / "data" / file);
    return nlohmann::json::parse(in);
}

// The message a loader stops with on this file's contents, or "" when it loads.
template <class Loader>
std::string LoadError(const std::string& file, const nlohmann::json& contents) {
    try {
        (void)Loader::Load(engine::DataNode(file, contents));
    } catch (const engine::DataError& e) {
        return e.what();
    }
    return "";
}

}  // namespace contenttest
