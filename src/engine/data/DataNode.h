#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Result.h"
#include "engine/Vec2.h"
#include "engine/Vec3.h"

namespace engine {

// A value inside a data file that knows where it is, so that every check can name the file,
// the field and the problem.
class DataNode {
public:
    DataNode(std::string file, const nlohmann::json& value, std::string path = "")
        : m_file(std::move(file)), m_value(&value), m_path(std::move(path)) {}

    // Reads and parses a data file; the error names the file.
    static engine::Result<nlohmann::json> ReadFile(const std::string& path);

    const std::string& File() const { return m_file; }
    const std::string& Path() const { return m_path; }
    const nlohmann::json& Json() const { return *m_value; }
    bool Has(const std::string& key) const;

    DataNode Child(const std::string& key) const;
    std::vector<DataNode> Array(const std::string& key) const;
    std::vector<DataNode> Items() const;

    int Int(const std::string& key) const;
    int IntOr(const std::string& key, int fallback) const;
    float Float(const std::string& key) const;
    float FloatOr(const std::string& key, float fallback) const;
    bool Bool(const std::string& key) const;
    bool BoolOr(const std::string& key, bool fallback) const;
    std::string String(const std::string& key) const;
    std::string StringOr(const std::string& key, const std::string& fallback) const;
    engine::Vec2 Vec2(const std::string& key) const;
    engine::Vec3 Vec3(const std::string& key) const;
    engine::Vec3 Vec3Or(const std::string& key, engine::Vec3 fallback) const;
    engine::Color Color(const std::string& key) const;
    engine::Color ColorOr(const std::string& key, engine::Color fallback) const;

    // Int or Float within [min, max], else an error naming the range.
    int IntIn(const std::string& key, int min, int max) const;
    float FloatIn(const std::string& key, float min, float max) const;
    // A list of exactly `count` numbers.
    std::vector<float> Floats(const std::string& key, size_t count) const;
    // This value itself as a number (an item of a list).
    float AsFloat() const;

    // Every number in a data file lies within this magnitude; past it a float keeps no
    // fraction, and no value of a game comes near.
    static constexpr double MaxMagnitude = 1e6;

    // Refuses an object field not in `allowed` (a misspelt optional field would otherwise fall
    // back to its default silently), and a value that is not an object.
    void AllowOnly(std::initializer_list<const char*> allowed) const;

    // Stops loading with "file: path.key: problem".
    [[noreturn]] void Fail(const std::string& key, const std::string& problem) const;
    [[noreturn]] void Fail(const std::string& problem) const;

private:
    std::string FieldPath(const std::string& key) const;
    const nlohmann::json& Field(const std::string& key) const;
    float Number(const nlohmann::json& v, const std::string& key) const;

    std::string m_file;
    const nlohmann::json* m_value;
    std::string m_path;
};

}  // namespace engine
