/*
 * Loads JSON files and hands out typed values from them, turning a mismatch into a DataError that
 * names the file and the field. Each getter by key fetches its value through Field, checks the
 * type and reports through Fail, which throws, so code after a failed check never runs. Child,
 * Array and Items make further nodes that point into the same parsed document with a longer path;
 * that document must outlive them all. ReadFile alone returns its errors as a result.
 */
#include "engine/data/DataNode.h"

#include <algorithm>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/Printable.h"
#include "engine/data/DataError.h"

namespace engine {

namespace {
const char* TypeName(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "an integer";
        case nlohmann::json::value_t::number_float:
            return "a number";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::array:
            return "a list";
        case nlohmann::json::value_t::object:
            return "an object";
        default:
            return "something else";
    }
}

// Keeps what follows the last '/', so "data/units/tank.json" gives "tank.json"; a path without a
// slash comes back whole.
std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

engine::Result<nlohmann::json> DataNode::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return engine::Error{FileName(path) + ": cannot be read"};
    }
    std::stringstream text;
    text << in.rdbuf();
    // The false turns parse exceptions off: bad text gives a discarded value, tested next, instead
    // of a throw.
    nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded()) {
        return engine::Error{FileName(path) + ": not valid JSON"};
    }
    return parsed;
}

// An empty key stands for this node itself, and a key starting with '[' is joined without a dot.
// With the path "units[2]", the key "hp" gives "units[2].hp"; at the root it gives just "hp".
std::string DataNode::FieldPath(const std::string& key) const {
    if (key.empty()) {
        return m_path;
    }
    if (!key.empty() && key[0] == '[') {
        return m_path + key;
    }
    return m_path.empty() ? key : m_path + "." + key;
}

void DataNode::Fail(const std::string& key, const std::string& problem) const {
    // Keys and quoted values come from the file: shown escaped and cut.
    std::string where = Printable(FieldPath(key), 200);
    // For the root value itself the path is empty, and the message shrinks to "file: problem".
    throw DataError(m_file + ": " + (where.empty() ? "" : where + ": ") + Printable(problem, 400));
}

void DataNode::Fail(const std::string& problem) const {
    Fail("", problem);
}

// A key holding null counts as present, so the getters with a fallback throw on it instead of
// using the fallback. On a value that is not an object this is false, and they return the
// fallback.
bool DataNode::Has(const std::string& key) const {
    return m_value->is_object() && m_value->contains(key);
}

// Returns a reference into the parsed document, not a copy; Child and Array rely on that, since
// their nodes keep the address.
const nlohmann::json& DataNode::Field(const std::string& key) const {
    if (!m_value->is_object()) {
        Fail("expected an object, found " + std::string(TypeName(*m_value)));
    }
    auto it = m_value->find(key);
    if (it == m_value->end()) {
        Fail(key, "missing field");
    }
    return *it;
}

DataNode DataNode::Child(const std::string& key) const {
    const nlohmann::json& v = Field(key);
    if (!v.is_object()) {
        Fail(key, "expected an object, found " + std::string(TypeName(v)));
    }
    return DataNode(m_file, v, FieldPath(key));
}

std::vector<DataNode> DataNode::Array(const std::string& key) const {
    const nlohmann::json& v = Field(key);
    if (!v.is_array()) {
        Fail(key, "expected a list, found " + std::string(TypeName(v)));
    }
    std::vector<DataNode> out;
    for (size_t i = 0; i < v.size(); ++i) {
        // Items get paths such as "waves[0]". Their types are not checked here but when each one
        // is read.
        out.emplace_back(m_file, v[i], FieldPath(key) + "[" + std::to_string(i) + "]");
    }
    return out;
}

// Like Array, but for a node that is itself a list, such as a row of a nested list: under
// "grid[1]" the first item is "grid[1][0]".
std::vector<DataNode> DataNode::Items() const {
    if (!m_value->is_array()) {
        Fail("expected a list, found " + std::string(TypeName(*m_value)));
    }
    std::vector<DataNode> out;
    for (size_t i = 0; i < m_value->size(); ++i) {
        out.emplace_back(m_file, (*m_value)[i], m_path + "[" + std::to_string(i) + "]");
    }
    return out;
}

int DataNode::Int(const std::string& key) const {
    const nlohmann::json& v = Field(key);
    // True for signed and unsigned integers alike, but not for 3.0, which the parser stores as a
    // float.
    if (!v.is_number_integer()) {
        Fail(key, "expected an integer, found " + std::string(TypeName(v)));
    }
    // Above the signed range the value is unsigned; read as signed it would wrap.
    if (v.is_number_unsigned() &&
        v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
        Fail(key, "integer out of range");
    }
    // Negative values reach this point unchecked: -3000000000 fits a long long and is refused by
    // the lower bound here, while 3000000000 was already refused above.
    auto n = v.get<long long>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
        Fail(key, "integer out of range");
    }
    return static_cast<int>(n);
}

int DataNode::IntOr(const std::string& key, int fallback) const {
    return Has(key) ? Int(key) : fallback;
}

// The common check behind single floats, vectors, colours and lists; integers are accepted too.
// Callers reading a list pass the list's key, so an error names the whole field and not the index.
float DataNode::Number(const nlohmann::json& v, const std::string& key) const {
    if (!v.is_number()) {
        Fail(key, "expected a number, found " + std::string(TypeName(v)));
    }
    double d = v.get<double>();
    // Tested before the magnitude because a NaN compares false with everything and would slip
    // through there.
    if (!std::isfinite(d)) {
        Fail(key, "not a finite number");
    }
    if (std::abs(d) > MaxMagnitude) {
        std::ostringstream s;
        s << "must lie in [-1000000, 1000000], is " << d;
        Fail(key, s.str());
    }
    return static_cast<float>(d);
}

float DataNode::Float(const std::string& key) const {
    return Number(Field(key), key);
}

float DataNode::FloatOr(const std::string& key, float fallback) const {
    return Has(key) ? Float(key) : fallback;
}

bool DataNode::Bool(const std::string& key) const {
    const nlohmann::json& v = Field(key);
    if (!v.is_boolean()) {
        Fail(key, "expected true or false, found " + std::string(TypeName(v)));
    }
    return v.get<bool>();
}

bool DataNode::BoolOr(const std::string& key, bool fallback) const {
    return Has(key) ? Bool(key) : fallback;
}

std::string DataNode::String(const std::string& key) const {
    const nlohmann::json& v = Field(key);
    if (!v.is_string()) {
        Fail(key, "expected a string, found " + std::string(TypeName(v)));
    }
    return v.get<std::string>();
}

std::string DataNode::StringOr(const std::string& key, const std::string& fallback) const {
    return Has(key) ? String(key) : fallback;
}

engine::Vec2 DataNode::Vec2(const std::string& key) const {
    const nlohmann::json& v = Field(key);
    // The array test is needed beside the size: an object with two members also has size 2.
    if (!v.is_array() || v.size() != 2) {
        Fail(key, "expected a list of 2 numbers");
    }
    return {Number(v[0], key), Number(v[1], key)};
}

engine::Vec3 DataNode::Vec3(const std::string& key) const {
    const nlohmann::json& v = Field(key);
    if (!v.is_array() || v.size() != 3) {
        Fail(key, "expected a list of 3 numbers");
    }
    return {Number(v[0], key), Number(v[1], key), Number(v[2], key)};
}

engine::Vec3 DataNode::Vec3Or(const std::string& key, engine::Vec3 fallback) const {
    return Has(key) ? Vec3(key) : fallback;
}

engine::Color DataNode::Color(const std::string& key) const {
    const nlohmann::json& v = Field(key);
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) {
        Fail(key, "expected a colour: a list of 3 or 4 numbers in [0, 1]");
    }
    // Alpha starts at 1, so a list of three is opaque: [1, 0.5, 0] gives {1, 0.5, 0, 1}.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i) {
        c[i] = Number(v[i], key);
        if (c[i] < 0 || c[i] > 1) {
            Fail(key, "colour components must lie in [0, 1]");
        }
    }
    return {c[0], c[1], c[2], c[3]};
}

engine::Color DataNode::ColorOr(const std::string& key, engine::Color fallback) const {
    return Has(key) ? Color(key) : fallback;
}

// Both ends belong to the range.
int DataNode::IntIn(const std::string& key, int min, int max) const {
    int v = Int(key);
    if (v < min || v > max) {
        Fail(key, "must lie in [" + std::to_string(min) + ", " + std::to_string(max) + "], is " +
                      std::to_string(v));
    }
    return v;
}

float DataNode::FloatIn(const std::string& key, float min, float max) const {
    float v = Float(key);
    // Compared after narrowing to float, so a file's 0.1 meets a minimum of 0.1f, which as a
    // double it would just miss. Limits beyond MaxMagnitude widen nothing, since Number has
    // already refused such values.
    if (v < min || v > max) {
        std::ostringstream s;
        s << "must lie in [" << min << ", " << max << "], is " << v;
        Fail(key, s.str());
    }
    return v;
}

std::vector<float> DataNode::Floats(const std::string& key, size_t count) const {
    const nlohmann::json& v = Field(key);
    if (!v.is_array() || v.size() != count) {
        Fail(key, "expected a list of " + std::to_string(count) + " numbers");
    }
    std::vector<float> out;
    for (const nlohmann::json& e : v) {
        out.push_back(Number(e, key));
    }
    return out;
}

float DataNode::AsFloat() const {
    // The empty key makes an error name this node's own path, such as "curve[3]".
    return Number(*m_value, "");
}

void DataNode::AllowOnly(std::initializer_list<const char*> allowed) const {
    if (!Json().is_object()) {
        Fail("expected an object");
    }
    for (const auto& item : Json().items()) {
        // Compares text, not pointers, because the key is a std::string; case counts. The first
        // unknown key throws, so further ones go unreported.
        bool known = std::any_of(allowed.begin(), allowed.end(),
                                 [&](const char* a) { return item.key() == a; });
        if (!known) {
            Fail(item.key(), "unknown field");
        }
    }
}

}  // namespace engine
