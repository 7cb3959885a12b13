#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Color.h"
#include "engine/Fields.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/Vec2.h"
#include "engine/Vec3.h"
#include "engine/data/DataNode.h"

namespace engine {

namespace detail {

template <class F, class T>
void ReadField(const DataNode& node, const F& field, T& value) {
    const std::string key(field.name);
    if constexpr (std::is_same_v<T, bool>) {
        value = node.Bool(key);
    } else if constexpr (std::is_integral_v<T>) {
        const double lo = std::max(field.min, static_cast<double>(std::numeric_limits<T>::min()));
        const double hi = std::min(field.max, static_cast<double>(std::numeric_limits<T>::max()));
        value = static_cast<T>(node.IntIn(key, static_cast<int>(std::max(lo, -2147483648.0)),
                                          static_cast<int>(std::min(hi, 2147483647.0))));
    } else if constexpr (std::is_floating_point_v<T>) {
        // Unbounded fields still refuse values a float cannot hold.
        const double lo = std::isfinite(field.min) ? field.min : -1e30;
        const double hi = std::isfinite(field.max) ? field.max : 1e30;
        value = static_cast<T>(node.FloatIn(key, static_cast<float>(lo), static_cast<float>(hi)));
    } else if constexpr (std::is_same_v<T, std::string>) {
        value = node.String(key);
    } else if constexpr (std::is_same_v<T, Vec2>) {
        value = node.Vec2(key);
    } else if constexpr (std::is_same_v<T, Vec3>) {
        value = node.Vec3(key);
    } else if constexpr (std::is_same_v<T, Color>) {
        value = node.Color(key);
    }
    // References and records are wired by the scene builders, not read from data.
}

template <class T>
constexpr bool IsDataValue() {
    return std::is_arithmetic_v<T> || std::is_same_v<T, std::string> || std::is_same_v<T, Vec2> ||
           std::is_same_v<T, Vec3> || std::is_same_v<T, Color>;
}

inline nlohmann::json ToJson(const Vec2& v) {
    return {v.x, v.y};
}
inline nlohmann::json ToJson(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline nlohmann::json ToJson(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}
template <class T>
nlohmann::json ToJson(const Ref<T>& ref) {
    // A reference shows as the name of the object it reaches, or null once that is gone.
    const Object* target = ref.GetObject();
    if (!target) {
        return nullptr;
    }
    if (const auto* object = dynamic_cast<const SceneObject*>(target)) {
        return object->Name();
    }
    if (const auto* component = dynamic_cast<const Component*>(target);
        component && component->Owner()) {
        return component->Owner()->Name();
    }
    return true;
}
template <class T>
nlohmann::json ToJson(const std::vector<T>& items);
template <Described T>
nlohmann::json ToJson(const T& record);
template <class T>
nlohmann::json ToJson(const T& value) {
    if constexpr (std::is_enum_v<T>) {
        return static_cast<std::underlying_type_t<T>>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        // Fixed precision, so dumps compare equal across runs and machines.
        return std::round(static_cast<double>(value) * 1e4) / 1e4;
    } else if constexpr (IsDataValue<T>()) {
        return value;
    } else {
        return nullptr;
    }
}
template <class T>
nlohmann::json ToJson(const std::vector<T>& items) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& item : items) {
        out.push_back(ToJson(item));
    }
    return out;
}
template <Described T>
nlohmann::json ToJson(const T& record) {
    nlohmann::json out = nlohmann::json::object();
    ForEachField(record, [&](const auto& field, const auto& value) {
        out[std::string(field.name)] = ToJson(value);
    });
    return out;
}

}  // namespace detail

// Reads every plain field of the table that the data node gives (numbers within their
// ranges, strings, vectors, colours), leaving the others at their defaults. Refuses a key that
// is neither a plain field of the table nor in `extra` (data the builder reads itself), so a
// misspelt field stops the load instead of being ignored.
template <Described C>
void ReadFields(C& object, const DataNode& node, std::initializer_list<const char*> extra = {}) {
    const nlohmann::json& json = node.Json();
    if (!json.is_object()) {
        node.Fail("must be an object");
    }
    for (const auto& item : json.items()) {
        // A plain name: clang 14 cannot capture a structured binding in the lambda below.
        const std::string key = item.key();
        bool known = false;
        ForEachField(object, [&](const auto& field, auto& value) {
            using T = std::remove_cvref_t<decltype(value)>;
            known = known || (detail::IsDataValue<T>() && field.name == key);
        });
        for (const char* name : extra) {
            known = known || key == name;
        }
        if (!known) {
            node.Fail(key, "is not a field of this component");
        }
    }
    ForEachField(object, [&](const auto& field, auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (detail::IsDataValue<T>()) {
            if (node.Has(std::string(field.name))) {
                detail::ReadField(node, field, value);
            }
        }
    });
}

// The table's fields as one JSON object: numbers, strings, vectors and colours as values,
// references as the name of the object they reach, records as nested objects.
template <Described C>
nlohmann::json FieldsToJson(const C& object) {
    return detail::ToJson(object);
}

}  // namespace engine
