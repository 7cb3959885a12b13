// The script language from bytes: the parser, and what the runner does with a parsed line
// before it touches the game (JSON pointers into a state, comparing and echoing values), so
// that every input costs microseconds instead of a game start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "app/ScriptParser.h"
#include "app/StatePointer.h"
#include "engine/Printable.h"

namespace {

using Kind = app::ScriptCommand::Kind;

// A state shaped like a dump: objects, lists, numbers, strings, nulls, a key that is not UTF-8.
const nlohmann::json& State() {
    static const nlohmann::json state = [] {
        nlohmann::json s = nlohmann::json::parse(R"({
            "scene": "Gameplay", "time": 1.5, "frame": 90, "coins": 15000,
            "prefs": {"Coins": 15000, "Tutorial": null, "a/b": 1, "m~n": 2},
            "level": {"LevelNo": 0, "VisibleLevelId": 0, "count": 30, "boss": false},
            "screens": ["MainMenuScreen"],
            "grid": {"player": [{"cell": "P_0", "unit": null},
                                {"cell": "P_1", "unit": {"family": "melee", "level": 0}}]},
            "battle": {"fighting": false, "units": []}
        })");
        s["prefs"]["\xff\xfe"] = 3;
        return s;
    }();
    return state;
}

void Require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto parsed = app::ScriptParser::Parse(text);
    if (!parsed) {
        Require(parsed.ErrorMessage().rfind("line ", 0) == 0);
        return 0;
    }
    for (const app::ScriptCommand& c : *parsed) {
        Require(c.line >= 1);
        switch (c.kind) {
            case Kind::Wait:
                Require(c.seconds >= 0 && c.seconds <= app::ScriptParser::MaxWaitSeconds);
                break;
            case Kind::Frames:
                Require(c.count >= 0 && c.count <= app::ScriptParser::MaxFrames);
                break;
            case Kind::Press:
            case Kind::Move:
            case Kind::Drag:
            case Kind::Tap:
                for (const std::string& arg : c.args) {
                    (void)app::ScriptParser::ParsePoint(arg);
                    Require(engine::Printable(arg).size() <= 80 + 32);
                }
                break;
            case Kind::Expect: {
                Require(app::StatePointer::IsValid(c.args[0]));
                const nlohmann::json* found = app::StatePointer::Find(State(), c.args[0]);
                const std::string expected =
                    c.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                (void)engine::Printable(expected, 200);
                if (found != nullptr) {
                    (void)(*found == c.value);
                }
                break;
            }
            default:
                break;
        }
    }
    return 0;
}
