/*
 * Turns script text into a list of ScriptCommand values, checking as much as can be known without
 * a running game. ParseFile reads the whole file and hands it to Parse, which cuts comments,
 * splits each line into words and validates them by command name. The first bad line ends parsing
 * with an error, so callers get either the full list or none of it. ScriptRunner leans on these
 * checks: it indexes arguments and narrows numbers without testing them again.
 */
#include "app/ScriptParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/StatePointer.h"
#include "engine/FloatChars.h"
#include "engine/Printable.h"
#include "platform/BatteryStatus.h"

namespace app {

namespace {
using Kind = ScriptCommand::Kind;

// Any run of whitespace separates words, so empty words never appear and a blank line gives an
// empty list.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        out.push_back(word);
    }
    return out;
}

// The whole word must be a decimal integer. "12x" fails because reading stops at the x, and a
// number too large for long long fails through the error code. out may have been written even when
// the result is false.
bool ToInt(const std::string& s, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The finite check is needed besides the error code, because words such as "inf" and "nan" can be
// read as numbers.
bool ToNumber(const std::string& s, double& out) {
    auto [p, ec] = engine::FloatFromChars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// The remote ad settings a script may change, with their values.
bool ParseRemoteSetting(const std::string& key, const std::string& value, long long& out) {
    if (key == "ShowAdBlockerPanel") {
        if (value == "1" || value == "true" || value == "0" || value == "false") {
            out = value == "1" || value == "true";
            return true;
        }
        return false;
    }
    // A switch value ends up as 1 or 0 in out, and ScriptRunner turns any nonzero count back into
    // true. The upper bounds of the two numeric settings also matter there, since the runner casts
    // the count to int.
    if (key == "AdBlockerAfterXLevel") {
        return ToInt(value, out) && out >= 0 && out <= 100000;
    }
    if (key == "InGameAdPeriod") {
        return ToInt(value, out) && out >= 0 && out <= std::numeric_limits<int32_t>::max();
    }
    return false;
}

bool ToSeconds(const std::string& s, double& out) {
    auto [p, ec] = engine::FloatFromChars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out) && out >= 0;
}

// Whether s is written as two numbers "x,y" (whatever their values), so that "inf,1" is read
// as a bad point rather than looked up as a cell name.
bool LooksLikePoint(const std::string& s) {
    size_t comma = s.find(',');
    if (comma == std::string::npos) {
        return false;
    }
    double x = 0;
    double y = 0;
    const char* end = s.data() + s.size();
    auto [p1, e1] = engine::FloatFromChars(s.data(), s.data() + comma, x);
    auto [p2, e2] = engine::FloatFromChars(s.data() + comma + 1, end, y);
    // Each half must consume at least one character, so ",5" and "5," are not points. Only
    // invalid_argument disqualifies a half: a number out of range still looks like a point and is
    // then reported as a bad one.
    return p1 == s.data() + comma && p2 == end && p1 != s.data() && p2 != s.data() + comma + 1 &&
           e1 != std::errc::invalid_argument && e2 != std::errc::invalid_argument;
}

// How deep lists and objects nest in a JSON text; comparing and printing a value recurse
// that deep.
size_t NestingDepth(std::string_view text) {
    // Scans raw text that may not be valid JSON yet. Brackets inside strings are ignored, so
    // [{"a":"]"}] gives 2: the list, then the object, while the quoted bracket adds nothing.
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skipping the character after a backslash keeps an escaped quote from ending the
            // string early.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The deepest level is recorded on the way in, so text with unclosed brackets is still
            // measured in full.
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// An expect value may nest exactly this deep; 65 levels are refused.
constexpr size_t MaxValueDepth = 64;
constexpr const char* ByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

// Both halves must be used up, so "3.5,-2" gives (3.5, -2) while "1,2,3" fails at the second
// comma. The numbers are read as float: "1e39,0" fits a double but not a float, so it looks like a
// point and yet fails here, which Parse reports as a bad point.
std::optional<engine::Vec2> ScriptParser::ParsePoint(const std::string& s) {
    size_t comma = s.find(',');
    if (comma == std::string::npos) {
        return std::nullopt;
    }
    float x = 0;
    float y = 0;
    auto [p1, e1] = engine::FloatFromChars(s.data(), s.data() + comma, x);
    auto [p2, e2] = engine::FloatFromChars(s.data() + comma + 1, s.data() + s.size(), y);
    if (e1 != std::errc() || e2 != std::errc() || p1 != s.data() + comma ||
        p2 != s.data() + s.size() || !std::isfinite(x) || !std::isfinite(y)) {
        return std::nullopt;
    }
    return engine::Vec2{x, y};
}

// Works line by line and returns at the first error, dropping the commands gathered so far. An
// empty text gives an empty list, not an error.
engine::Result<std::vector<ScriptCommand>> ScriptParser::Parse(const std::string& text) {
    std::vector<ScriptCommand> out;
    // Editors on some systems start a UTF-8 file with a byte-order mark.
    std::istringstream in(text.rfind(ByteOrderMark, 0) == 0 ? text.substr(3) : text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines are counted too, so the number in a message matches the one an
        // editor shows.
        ++lineNo;
        // The cut happens before any other reading, so a literal # ends the line even inside a
        // quoted value. With no # in the line, find returns npos and the whole line is kept.
        std::string line = raw.substr(0, raw.find('#'));
        // Splitting on whitespace also drops the carriage return of a Windows line ending, which
        // survives because ParseFile opens the file in binary mode.
        std::vector<std::string> w = Split(line);
        if (w.empty()) {
            continue;
        }
        auto fail = [&](const std::string& why) {
            return engine::Error{"line " + std::to_string(lineNo) + ": " + why};
        };
        auto wantArgs = [&](size_t n) { return w.size() == n + 1; };
        // A target written as x,y must be a point on the screen, not infinity.
        auto badPoint = [&](size_t from) {
            for (size_t i = from; i < w.size(); ++i) {
                if (LooksLikePoint(w[i]) && !ParsePoint(w[i])) {
                    return true;
                }
            }
            return false;
        };
        ScriptCommand c;
        c.line = lineNo;
        const std::string& name = w[0];
        // The command word is left out, so args[0] is w[1]. Device model and expect replace this
        // list further down.
        c.args.assign(w.begin() + 1, w.end());
        if (name == "seed") {
            // A negative seed is refused because ScriptRunner casts the count to an unsigned
            // 64-bit value.
            if (!wantArgs(1) || !ToInt(w[1], c.count) || c.count < 0) {
                return fail("seed needs a non-negative integer");
            }
            // Only parsed commands count here, so comments and blank lines may stand above the
            // seed.
            if (!out.empty()) {
                return fail("seed must be the first command");
            }
            c.kind = Kind::Seed;
        } else if (name == "wait") {
            if (!wantArgs(1) || !ToSeconds(w[1], c.seconds)) {
                return fail("wait needs a number of seconds (0 or more)");
            }
            if (c.seconds > MaxWaitSeconds) {
                return fail("wait: at most 86400 seconds (a day of game time)");
            }
            c.kind = Kind::Wait;
        } else if (name == "frames") {
            if (!wantArgs(1) || !ToInt(w[1], c.count) || c.count < 0) {
                return fail("frames needs a whole number of frames (0 or more)");
            }
            // A day at 60 frames a second is 86400 * 60 = 5184000 frames, the same game time that
            // wait allows.
            if (c.count > MaxFrames) {
                return fail("frames: at most 5184000 frames (a day of game time)");
            }
            c.kind = Kind::Frames;
        } else if (name == "tap") {
            // The name must be a single word, and whether such a button exists is known only when
            // the command runs.
            if (!wantArgs(1)) {
                return fail("tap needs one button name");
            }
            c.kind = Kind::Tap;
        } else if (name == "drag") {
            if (!wantArgs(2)) {
                return fail("drag needs two cells: FROM TO");
            }
            // Only malformed points are caught here. An unknown cell name passes and fails later,
            // in ScriptRunner::Resolve.
            if (badPoint(1)) {
                return fail("drag: a point x,y needs two finite numbers");
            }
            c.kind = Kind::Drag;
        } else if (name == "press" || name == "move") {
            if (!wantArgs(1)) {
                return fail(name + " needs a cell name or x,y");
            }
            if (badPoint(1)) {
                return fail(name + ": a point x,y needs two finite numbers");
            }
            c.kind = name == "press" ? Kind::Press : Kind::Move;
        } else if (name == "release") {
            if (!wantArgs(0)) {
                return fail("release takes no argument");
            }
            c.kind = Kind::Release;
        } else if (name == "ads") {
            if (wantArgs(2) && w[1] == "rewarded" &&
                (w[2] == "earn" || w[2] == "skip" || w[2] == "unavailable")) {
                c.kind = Kind::AdsRewarded;
            } else if (wantArgs(2) && w[1] == "interstitial" &&
                       (w[2] == "ready" || w[2] == "unavailable")) {
                // This branch looks at the first word alone, so a wrong remote setting gets the
                // message listing the remote forms instead of the general one.
                c.kind = Kind::AdsInterstitial;
            } else if (w.size() > 1 && w[1] == "remote") {
                if (!wantArgs(3) || !ParseRemoteSetting(w[2], w[3], c.count)) {
                    return fail(
                        "ads remote needs 'ShowAdBlockerPanel 0|1', 'AdBlockerAfterXLevel N' "
                        "(N from 0 to 100000) or 'InGameAdPeriod SECONDS' (0 or more)");
                }
                c.kind = Kind::AdsRemote;
            } else {
                return fail(
                    "ads needs 'rewarded earn|skip|unavailable' or 'interstitial "
                    "ready|unavailable'");
            }
        } else if (name == "device") {
            // With no word after device this is empty, matches no branch and ends in the general
            // error.
            const std::string what = w.size() >= 2 ? w[1] : "";
            if (what == "memory" || what == "refresh") {
                // Memory may be 0, but a refresh rate must be at least 1. Both stop at the 32-bit
                // maximum because the runner casts them to int.
                const long long least = what == "refresh" ? 1 : 0;
                if (!wantArgs(2) || !ToInt(w[2], c.count) || c.count < least ||
                    c.count > std::numeric_limits<int32_t>::max()) {
                    return fail(what == "memory" ? "device memory needs megabytes (0 or more)"
                                                 : "device refresh needs a rate in Hz (1 or more)");
                }
            } else if (what == "battery") {
                if (!wantArgs(3) || !ToNumber(w[2], c.level) || c.level < -1 || c.level > 1 ||
                    !platform::BatteryStatusFromName(w[3])) {
                    return fail(
                        "device battery needs a LEVEL from -1 to 1 and "
                        "charging|discharging|full|notcharging|unknown");
                }
            } else if (what == "model") {
                if (w.size() < 3) {
                    return fail("device model needs a NAME");
                }
                // The name is the rest of the line: models have spaces in them.
                std::string model;
                for (size_t k = 2; k < w.size(); ++k) {
                    model += (k > 2 ? " " : "") + w[k];
                }
                // Words are joined by single spaces, so a longer gap inside a name shrinks to one.
                // The runner reads the whole name from args[1].
                c.args = {"model", model};
            } else {
                return fail(
                    "device needs memory MB, refresh HZ, battery LEVEL STATUS or model NAME");
            }
            c.kind = Kind::Device;
        } else if (name == "lowmemory") {
            if (!wantArgs(0)) {
                return fail("lowmemory takes no argument");
            }
            c.kind = Kind::LowMemory;
        } else if (name == "review") {
            if (!wantArgs(2) || (w[1] != "request" && w[1] != "launch") ||
                (w[2] != "ok" && w[2] != "error")) {
                return fail("review needs 'request ok|error' or 'launch ok|error'");
            }
            c.kind = Kind::Review;
        } else if (name == "net") {
            if (!wantArgs(1) || (w[1] != "reachable" && w[1] != "unreachable")) {
                return fail("net needs reachable or unreachable");
            }
            c.kind = Kind::Net;
        } else if (name == "http") {
            // ok is status 200; a status is any code from 100 to 599.
            if (!wantArgs(1) || (w[1] != "ok" && w[1] != "fail" && w[1] != "timeout" &&
                                 (!ToInt(w[1], c.count) || c.count < 100 || c.count > 599))) {
                return fail("http needs ok, a status from 100 to 599, fail or timeout");
            }
            if (w[1] == "ok") {
                c.count = 200;
            }
            c.kind = Kind::Http;
        } else if (name == "set") {
            // The range check lets the runner narrow the count to int32_t without changing its
            // value.
            if (!wantArgs(2) || !ToInt(w[2], c.count) ||
                c.count < std::numeric_limits<int32_t>::min() ||
                c.count > std::numeric_limits<int32_t>::max()) {
                return fail("set needs a KEY and a 32-bit integer VALUE");
            }
            c.kind = Kind::Set;
        } else if (name == "reload") {
            if (!wantArgs(0)) {
                return fail("reload takes no argument");
            }
            c.kind = Kind::Reload;
        } else if (name == "dump") {
            if (!wantArgs(0)) {
                return fail("dump takes no argument");
            }
            c.kind = Kind::Dump;
        } else if (name == "start") {
            // The position of start is not checked here; the runner refuses it once the game has
            // started.
            if (!wantArgs(1) || (w[1] != "splash" && w[1] != "gameplay")) {
                return fail("start needs the first scene: splash or gameplay");
            }
            c.kind = Kind::Start;
        } else if (name == "expect") {
            if (w.size() < 3 || w[1].empty() || w[1][0] != '/') {
                return fail("expect needs a JSON pointer (starting with /) and a JSON value");
            }
            if (!StatePointer::IsValid(w[1])) {
                return fail("expect: '" + engine::Printable(w[1]) + "' is not a JSON pointer");
            }
            // The value comes from the line itself, not from the split words, so spaces inside a
            // quoted string keep their number. The word expect holds no slash and the pointer
            // begins with one, so the first match is the pointer itself.
            const std::string valueText = line.substr(line.find(w[1]) + w[1].size());
            // Depth is measured before parsing, so a value nested too deeply is never built.
            if (NestingDepth(valueText) > MaxValueDepth) {
                return fail("expect: the value nests deeper than 64 levels");
            }
            // With exceptions turned off, bad JSON comes back as a discarded value, which the next
            // test turns into an error.
            c.value = nlohmann::json::parse(valueText, nullptr, false);
            if (c.value.is_discarded()) {
                return fail("expect: the value is not valid JSON (strings need quotes)");
            }
            c.args = {w[1]};
            c.kind = Kind::Expect;
        } else {
            return fail("unknown command '" + engine::Printable(name) + "'");
        }
        out.push_back(std::move(c));
    }
    return out;
}

engine::Result<std::vector<ScriptCommand>> ScriptParser::ParseFile(const std::string& path) {
    const std::string shown = engine::Printable(path, 256);
    std::error_code ec;
    // Opening a folder as a file succeeds on some systems, so it is ruled out first. The
    // error_code overload does not throw on a failed lookup; it returns false and leaves the open
    // below to report the problem.
    if (std::filesystem::is_directory(path, ec)) {
        return engine::Error{"cannot read script '" + shown + "': it is a folder"};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return engine::Error{"cannot read script '" + shown + "'"};
    }
    std::stringstream text;
    text << in.rdbuf();
    // An empty file sets a failure flag on text, not on in, so it passes this test and parses to
    // an empty list.
    if (in.bad()) {
        return engine::Error{"cannot read script '" + shown + "'"};
    }
    return Parse(text.str());
}

}  // namespace app
