/*
 * Finds the game's data folder in the source tree and loads its content, either once for all
 * readers or afresh for each caller.
 */
#include "ShippedData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace testsupport {

std::string ShippedDataDir() {
    return (std::filesystem::path(TOYFRONT_SOURCE_DIR) / "data").string();
}

std::shared_ptr<const content::GameContent> ShippedContent() {
    // A failed load is kept too: later calls do not try again, but each fails its own expectation.
    static const std::shared_ptr<const content::GameContent> content = LoadShippedContent();
    EXPECT_TRUE(content) << "the shipped data does not load";
    return content;
}

std::shared_ptr<content::GameContent> LoadShippedContent() {
    auto loaded = content::GameContent::Load(ShippedDataDir());
    EXPECT_TRUE(loaded) << loaded.ErrorMessage();
    return loaded ? *loaded : nullptr;
}

nlohmann::json ShippedJson(const std::string& file) {
    std::ifstream in(std::filesystem::path(ShippedDataDir()) / file);
    return nlohmann::json::parse(in);
}

}  // namespace testsupport
