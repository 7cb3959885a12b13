#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "content/GameContent.h"
#include "engine/data/DataError.h"
#include "engine/data/DataNode.h"

namespace testsupport {

// The folder of the data files the game ships with.
std::string ShippedDataDir();

// The game's content as it ships, loaded once per test process and shared by every test that
// only reads it; null, with a failed expectation, when the data does not load.
std::shared_ptr<const content::GameContent> ShippedContent();

// A fresh load of the shipped content, for a test that changes it before it plays; null, with a
// failed expectation, when the data does not load.
std::shared_ptr<content::GameContent> LoadShippedContent();

// A data file as it ships with the game, parsed.
nlohmann::json ShippedJson(const std::string& file);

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

}  // namespace testsupport
