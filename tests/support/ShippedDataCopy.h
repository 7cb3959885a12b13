#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace testsupport {

// A private copy of the shipped data folder that a test may break; removed when it goes.
class ShippedDataCopy {
public:
    ShippedDataCopy();
    ~ShippedDataCopy();
    ShippedDataCopy(const ShippedDataCopy&) = delete;
    ShippedDataCopy& operator=(const ShippedDataCopy&) = delete;

    const std::filesystem::path& Dir() const { return m_dir; }
    nlohmann::json Read(const std::string& file) const;
    void Write(const std::string& file, const nlohmann::json& value) const;
    void WriteText(const std::string& file, const std::string& text) const;
    void Edit(const std::string& file, const std::function<void(nlohmann::json&)>& change) const;
    void Remove(const std::string& file) const;

private:
    std::filesystem::path m_dir;
};

}  // namespace testsupport
