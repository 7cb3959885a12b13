#include "platform/AnalyticsEvent.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace platform {

AnalyticsEvent AnalyticsEvent::Custom(AnalyticsType category, std::vector<std::string> values) {
    return {"custom", static_cast<int>(category), std::move(values)};
}

AnalyticsEvent AnalyticsEvent::Progression(ProgressionStatus status, std::string levelName) {
    return {"progression", static_cast<int>(status), {std::move(levelName)}};
}

std::string AnalyticsEvent::ToJsonLine() const {
    // ordered_json keeps "type" first, which is what a person reading the file looks for.
    nlohmann::ordered_json line;
    line["type"] = kind;
    if (kind == "progression") {
        line["status"] = ProgressionStatusName(static_cast<ProgressionStatus>(code));
        line["level"] = values.empty() ? std::string() : values.front();
    } else {
        line["category"] = AnalyticsTypeName(static_cast<AnalyticsType>(code));
        line["values"] = values;
    }
    // The replacing handler: a stray byte in a level name must not throw out of the game.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace platform
